#include "platform/host/host_problems.h"

namespace pc {

std::string HostProblem::text() const { return place + " cannot be read: " + error.text(); }

}  // namespace pc
