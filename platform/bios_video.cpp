#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installVideoBios(Machine&) {}

}  // namespace pc
