// 21h 43h: get (AL 0) and set (AL 1) the attributes of a file or directory.
#include "platform/dosfs/dos_attributes.h"
#include "platform/dos/dos_file_services.h"
#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"

namespace pc {

namespace {

DosError getAttributes(Machine& machine, Registers& r) {
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return error;
  if (onBuiltInDrive(machine, at)) {
    if (!machine.programs().find(at.hostName)) return DosError::FileNotFound;
    r.cx = r.ax = dos_attribute::kReadOnly;
    return DosError::None;
  }
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry) return DosError::FileNotFound;
  r.cx = r.ax = dosAttributesOf(*entry);
  return DosError::None;
}

DosError setAttributes(Machine& machine, const Registers& r) {
  if (r.cx & (dos_attribute::kVolumeLabel | dos_attribute::kDirectory)) return DosError::AccessDenied;
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return error;
  if (onBuiltInDrive(machine, at)) return DosError::AccessDenied;
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry) return DosError::FileNotFound;
  return setDosAttributes(*entry, static_cast<uint8_t>(r.cl() & dos_attribute::kSettable));
}

}  // namespace

void installAttributeServices(Machine& machine) {
  auto attributes = [&machine](Registers& r) {
    if (r.al() == 0) return getAttributes(machine, r);
    if (r.al() == 1) return setAttributes(machine, r);
    return DosError::InvalidFunction;
  };
  machine.interrupts().provide(0x21, 0x43, dosService(attributes));
}

}  // namespace pc
