#include "platform/common/error_stop.h"

namespace lxorb {

namespace {
const char* name(StopKind kind) { return kind == StopKind::OutOfMemory ? "out of memory" : "invalid argument"; }
}  // namespace

ErrorStop::ErrorStop(StopKind kind, std::string where)
    : std::runtime_error(std::string(name(kind)) + " in " + where), kind_(kind), where_(std::move(where)) {}

void errorStop(StopKind kind, std::string_view where) { throw ErrorStop(kind, std::string(where)); }

std::string describe(const ErrorStop& stop) {
  return std::string("Error stop: ") + name(stop.kind()) + " (" + stop.where() + ")";
}

}  // namespace lxorb
