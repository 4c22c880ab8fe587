#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installBuiltInPrograms(Machine&) {}

}  // namespace pc
