/*
 * Takes ownership of one backend and builds the other parts around it.
 */
#include "platform/hardware/hardware.h"

#include <stdexcept>

namespace pc {

namespace {
std::unique_ptr<Backend> present(std::unique_ptr<Backend> backend) {
  if (!backend) throw std::invalid_argument("the hardware needs a backend");
  return backend;
}
}  // namespace

// Members are initialised in declaration order, so backend_ must stay declared before clock_ and
// console_.
Hardware::Hardware(std::unique_ptr<Backend> backend)
    : backend_(present(std::move(backend))), clock_(backend_->clockMode()), console_(memory_, *backend_) {}

Hardware::~Hardware() = default;

}  // namespace pc
