#include "platform/programs/builtin_programs.h"

#include "platform/board/machine.h"

namespace pc {

void installBuiltInPrograms(Machine& machine) {
  machine.programs().add("COMMAND.COM", runCommandProcessor);
  machine.programs().add("PKZIP.EXE", runZipProgram);
}

}  // namespace pc
