#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installDosFileServices(Machine&) {}

}  // namespace pc
