// 21h 39h make directory, 3Ah remove directory, 3Bh change the current
// directory, 41h delete a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dos/dos_file_services.h"
#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"

namespace pc {

namespace {

bool isRoot(const HostLocation& at) { return at.hostName == "."; }

// "DOCS\SUB" for C:\DOCS\SUB.
std::string belowRoot(const HostLocation& at) { return at.dosPath.substr(3); }

DosError makeDirectory(Machine& machine, const Registers& r) {
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return DosError::PathNotFound;
  if (onBuiltInDrive(machine, at) || at.exists) return DosError::AccessDenied;
  if (belowRoot(at).size() > kMaxDirectoryPath) return DosError::PathNotFound;
  if (::mkdirat(at.directory.get(), at.hostName.c_str(), 0777) != 0) return DosError::AccessDenied;
  return DosError::None;
}

DosError removeDirectory(Machine& machine, const Registers& r) {
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return DosError::PathNotFound;
  const Drive* drive = machine.dos().drives.find(at.driveLetter);
  if (belowRoot(at) == drive->currentDirectory) return DosError::CurrentDirectory;
  if (onBuiltInDrive(machine, at) || isRoot(at)) return DosError::AccessDenied;
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry || !S_ISDIR(entry->status.st_mode)) return DosError::PathNotFound;
  if (::unlinkat(at.directory.get(), at.hostName.c_str(), AT_REMOVEDIR) == 0) return DosError::None;
  return errno == ENOENT ? DosError::PathNotFound : DosError::AccessDenied;  // not empty among others
}

DosError changeDirectory(Machine& machine, const Registers& r) {
  DosFileSystem& fs = machine.dos().fileSystem;
  DosPath path;
  if (fs.parse(nameArgument(machine, r), LastComponent::Name, path) != DosError::None) return DosError::PathNotFound;
  Drive* drive = fs.drive(path);
  if (path.belowRoot().size() > kMaxDirectoryPath) return DosError::PathNotFound;
  if (drive->builtIn) {
    if (!path.components.empty()) return DosError::PathNotFound;
  } else {
    SharedFd directory;
    DosError error = fs.openDirectory(path, path.components.size(), directory);
    if (error != DosError::None) return error == DosError::AccessDenied ? error : DosError::PathNotFound;
  }
  drive->currentDirectory = path.belowRoot();
  return DosError::None;
}

DosError deleteFile(Machine& machine, const Registers& r) {
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return error;
  if (onBuiltInDrive(machine, at) || isRoot(at)) return DosError::AccessDenied;
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry) return DosError::FileNotFound;
  if (S_ISDIR(entry->status.st_mode) || (dosAttributesOf(*entry) & dos_attribute::kReadOnly))
    return DosError::AccessDenied;
  if (::unlinkat(at.directory.get(), at.hostName.c_str(), 0) == 0) return DosError::None;
  return errno == ENOENT ? DosError::FileNotFound : DosError::AccessDenied;
}

}  // namespace

void installDirectoryServices(Machine& machine) {
  InterruptTable& interrupts = machine.interrupts();
  auto service = [&machine](DosError (*operation)(Machine&, const Registers&)) {
    return dosService([&machine, operation](const Registers& r) { return operation(machine, r); });
  };
  interrupts.provide(0x21, 0x39, service(makeDirectory));
  interrupts.provide(0x21, 0x3A, service(removeDirectory));
  interrupts.provide(0x21, 0x3B, service(changeDirectory));
  interrupts.provide(0x21, 0x41, service(deleteFile));
}

}  // namespace pc
