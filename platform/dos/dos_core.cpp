// Current drive, current directory, disk transfer address and the program
// segment prefix.
#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"
#include "platform/dos/dos_services.h"

namespace pc {

void installDosCoreServices(Machine& machine) {
  DosKernel& dos = machine.dos();
  InterruptTable& interrupts = machine.interrupts();

  // 0Eh select disk: DL drive (0 = A); AL = number of drive letters.
  interrupts.provide(0x21, 0x0E, [&dos](Registers& r) {
    if (dos.drives.find(static_cast<int>(r.dl()))) dos.currentDrive = r.dl();
    r.setAl(static_cast<uint8_t>(dos.drives.lastDriveNumber() + 1));
  });

  // 19h current drive: AL (0 = A).
  interrupts.provide(0x21, 0x19, [&dos](Registers& r) { r.setAl(static_cast<uint8_t>(dos.currentDrive)); });

  // 1Ah set DTA: DS:DX.
  interrupts.provide(0x21, 0x1A, [&dos](Registers& r) {
    dos.dtaSegment = r.ds;
    dos.dtaOffset = r.dx;
  });

  // 2Fh get DTA: ES:BX.
  interrupts.provide(0x21, 0x2F, [&dos](Registers& r) {
    r.es = dos.dtaSegment;
    r.bx = dos.dtaOffset;
  });

  // 47h current directory: DL drive (0 current, 1 = A), DS:SI 64-byte buffer;
  // the path below the root without a leading backslash, ended by 0.
  auto currentDirectory = [&dos, &machine](Registers& r) {
    Drive* drive = dos.driveFromNumber(r.dl());
    if (!drive) return DosError::InvalidDrive;
    std::string path = drive->currentDirectory.substr(0, 63);
    machine.memory().writeBytes(r.ds, r.si, path);
    machine.memory().write8(r.ds, static_cast<uint16_t>(r.si + path.size()), 0);
    r.ax = 0x0100;
    return DosError::None;
  };
  interrupts.provide(0x21, 0x47, dosService(currentDirectory));

  // 62h program segment prefix: BX.
  interrupts.provide(0x21, 0x62, [&dos](Registers& r) { r.bx = dos.pspSegment; });
}

}  // namespace pc
