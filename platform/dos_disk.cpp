#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installDosDiskServices(Machine&) {}

}  // namespace pc
