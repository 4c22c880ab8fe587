// The current drive and the current directory of a drive.
#include "biosutil.h"
#include "platform/guest/placement.h"

namespace lxorb {

namespace {
constexpr int16_t kDos = 0x21;

int16_t carry(const DosRegsX& r) { return static_cast<int16_t>(r.flags & 1); }
}  // namespace

void GetCurrentDrive(Text& drive) {
  int16_t intNo = kDos;
  DosRegs regs;
  regs.ax = 0x1900;
  CallInterrupt(intNo, regs, regs);
  drive = Text(1, static_cast<char>((regs.ax & 0xFF) + 65)) + ":";
}

void GetCurrentDirectory(Text& path) {
  Text driveText;
  if (path.empty())
    GetCurrentDrive(driveText);
  else
    driveText = text::upper(path);
  int driveNumber = text::code(driveText[0]) - 64;

  Text buffer = text::spaces(64);
  int16_t intNo = kDos;
  DosRegsX regs;
  {
    pc::Placement placed(buffer, true);
    regs.ax = 0x4700;
    regs.dx = static_cast<int16_t>(driveNumber & 0xFF);
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.si = static_cast<int16_t>(placed.offset());
    CallInterruptX(intNo, regs, regs);
  }
  if (carry(regs)) {
    path.clear();
    return;
  }
  size_t end = buffer.find('\0');
  path = driveText.substr(0, 1) + ":\\" + buffer.substr(0, end);
}

void SelectDrive(const Text& drive, int16_t& ok) {
  if (drive.empty()) {
    ok = 0;
    return;
  }
  Text d = text::upper(drive);
  int16_t intNo = kDos;
  DosRegs regs;
  regs.ax = 0x0E00;
  regs.dx = static_cast<int16_t>((text::code(d[0]) - 65) & 0xFF);
  CallInterrupt(intNo, regs, regs);
  Text current;
  GetCurrentDrive(current);
  ok = current.substr(0, 1) == d ? 1 : 0;
}

void CheckDriveValid(const Text& drive, int16_t& ok) {
  Text kept;
  GetCurrentDrive(kept);
  SelectDrive(drive, ok);
  int16_t ignored = 0;
  SelectDrive(kept, ignored);
}

void ListValidDrives(Text& letters) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    int16_t ok = 0;
    CheckDriveValid(Text(1, letter), ok);
    if (ok == 1) letters += letter;
  }
}

}  // namespace lxorb
