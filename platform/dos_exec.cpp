#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installDosExecServices(Machine&) {}

}  // namespace pc
