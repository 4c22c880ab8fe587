#include "platform/dos/dos_file_services.h"
#include "platform/dos/dos_long_search.h"
#include "platform/board/machine.h"
#include "platform/dos/dos_services.h"

namespace pc {

std::string nameArgument(Machine& machine, const Registers& r) {
  return machine.memory().readAsciiz(r.ds, r.dx, kMaxPathArgument);
}

DosError locateArgument(Machine& machine, const Registers& r, HostLocation& at) {
  DosError error = machine.dos().fileSystem.locate(nameArgument(machine, r), at);
  return error == DosError::InvalidDrive ? DosError::PathNotFound : error;
}

bool onBuiltInDrive(Machine& machine, const HostLocation& at) {
  const Drive* drive = machine.dos().drives.find(at.driveLetter);
  return drive && drive->builtIn;
}

std::optional<HostEntry> existingEntry(const HostLocation& at) {
  if (!at.exists || at.hostName == ".") return std::nullopt;
  return openHostEntry(at.directory.get(), at.hostName);
}

void installDosFileServices(Machine& machine) {
  installFindServices(machine);
  installLongNameFindServices(machine);
  installAttributeServices(machine);
  installDirectoryServices(machine);
  installFileHandleServices(machine);
}

}  // namespace pc
