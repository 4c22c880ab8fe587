// 21h 43h: get (AL 0) and set (AL 1) the attributes of a file or directory.
#include "platform/dosfs/dos_attributes.h"
#include "platform/dos/dos_file_services.h"
#include "platform/board/machine.h"

namespace pc {

namespace {

void getAttributes(Machine& machine, Registers& r) {
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return r.fail(error);
  if (onBuiltInDrive(machine, at)) {
    if (!machine.programs().find(at.hostName)) return r.fail(DosError::FileNotFound);
    r.cx = r.ax = dos_attribute::kReadOnly;
    return r.succeed();
  }
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry) return r.fail(DosError::FileNotFound);
  r.cx = r.ax = dosAttributesOf(*entry);
  r.succeed();
}

void setAttributes(Machine& machine, Registers& r) {
  if (r.cx & (dos_attribute::kVolumeLabel | dos_attribute::kDirectory)) return r.fail(DosError::AccessDenied);
  HostLocation at;
  DosError error = locateArgument(machine, r, at);
  if (error != DosError::None) return r.fail(error);
  if (onBuiltInDrive(machine, at)) return r.fail(DosError::AccessDenied);
  std::optional<HostEntry> entry = existingEntry(at);
  if (!entry) return r.fail(DosError::FileNotFound);
  error = setDosAttributes(*entry, static_cast<uint8_t>(r.cl() & dos_attribute::kSettable));
  if (error != DosError::None) return r.fail(error);
  r.succeed();
}

}  // namespace

void installAttributeServices(Machine& machine) {
  machine.interrupts().provide(0x21, 0x43, [&machine](Registers& r) {
    if (r.al() == 0) return getAttributes(machine, r);
    if (r.al() == 1) return setAttributes(machine, r);
    r.fail(DosError::InvalidFunction);
  });
}

}  // namespace pc
