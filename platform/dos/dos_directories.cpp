// 21h 39h make directory, 3Ah remove directory, 3Bh change the current
// directory, 41h delete a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dos/dos_file_services.h"
#include "platform/board/machine.h"

namespace pc {

namespace {

bool isRoot(const HostLocation& at) { return at.hostName == "."; }

// "DOCS\SUB" for C:\DOCS\SUB.
std::string belowRoot(const HostLocation& at) { return at.dosPath.substr(3); }

int makeDirectory(Machine& machine, const Registers& r) {
  HostLocation at;
  int error = locateArgument(machine, r, at);
  if (error) return dos_error::kPathNotFound;
  if (onBuiltInDrive(machine, at) || at.exists) return dos_error::kAccessDenied;
  if (belowRoot(at).size() > kMaxDirectoryPath) return dos_error::kPathNotFound;
  if (::mkdirat(at.directory.get(), at.hostName.c_str(), 0777) != 0) return dos_error::kAccessDenied;
  return 0;
}

int removeDirectory(Machine& machine, const Registers& r) {
  HostLocation at;
  int error = locateArgument(machine, r, at);
  if (error) return dos_error::kPathNotFound;
  const Drive* drive = machine.dos().drives.find(at.driveLetter);
  if (belowRoot(at) == drive->currentDirectory) return dos_error::kCurrentDirectory;
  if (onBuiltInDrive(machine, at) || isRoot(at)) return dos_error::kAccessDenied;
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry || !S_ISDIR(entry->status.st_mode)) return dos_error::kPathNotFound;
  if (::unlinkat(at.directory.get(), at.hostName.c_str(), AT_REMOVEDIR) == 0) return 0;
  return errno == ENOENT ? dos_error::kPathNotFound : dos_error::kAccessDenied;  // not empty among others
}

int changeDirectory(Machine& machine, const Registers& r) {
  DosFileSystem& fs = machine.dos().fileSystem;
  DosPath path;
  if (fs.parse(nameArgument(machine, r), LastComponent::Name, path) != 0) return dos_error::kPathNotFound;
  Drive* drive = fs.drive(path);
  if (path.belowRoot().size() > kMaxDirectoryPath) return dos_error::kPathNotFound;
  if (drive->builtIn) {
    if (!path.components.empty()) return dos_error::kPathNotFound;
  } else {
    SharedFd directory;
    int error = fs.openDirectory(path, path.components.size(), directory);
    if (error) return error == dos_error::kAccessDenied ? error : dos_error::kPathNotFound;
  }
  drive->currentDirectory = path.belowRoot();
  return 0;
}

int deleteFile(Machine& machine, const Registers& r) {
  HostLocation at;
  int error = locateArgument(machine, r, at);
  if (error) return error;
  if (onBuiltInDrive(machine, at) || isRoot(at)) return dos_error::kAccessDenied;
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry) return dos_error::kFileNotFound;
  if (S_ISDIR(entry->status.st_mode) || (dosAttributesOf(*entry) & dos_attribute::kReadOnly))
    return dos_error::kAccessDenied;
  if (::unlinkat(at.directory.get(), at.hostName.c_str(), 0) == 0) return 0;
  return errno == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied;
}

// A service that answers with carry and the error code, or carry clear.
InterruptTable::Handler service(Machine& machine, int (*operation)(Machine&, const Registers&)) {
  return [&machine, operation](Registers& r) {
    int error = operation(machine, r);
    if (error) return r.fail(static_cast<uint16_t>(error));
    r.succeed();
  };
}

}  // namespace

void installDirectoryServices(Machine& machine) {
  InterruptTable& interrupts = machine.interrupts();
  interrupts.provide(0x21, 0x39, service(machine, makeDirectory));
  interrupts.provide(0x21, 0x3A, service(machine, removeDirectory));
  interrupts.provide(0x21, 0x3B, service(machine, changeDirectory));
  interrupts.provide(0x21, 0x41, service(machine, deleteFile));
}

}  // namespace pc
