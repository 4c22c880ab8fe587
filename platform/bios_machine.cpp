#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installMachineBios(Machine&) {}

}  // namespace pc
