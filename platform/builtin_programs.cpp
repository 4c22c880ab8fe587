#include "platform/builtin_programs.h"

#include "platform/machine.h"
#include "platform/services.h"

namespace pc {

void installBuiltInPrograms(Machine& machine) {
  machine.programs().add("COMMAND.COM", runCommandProcessor);
  machine.programs().add("PKZIP.EXE", runZipProgram);
}

}  // namespace pc
