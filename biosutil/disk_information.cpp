// Facts about a drive and the machine: media type, DOS version, disk figures,
// equipment, printer state, verify switch and video mode.
#include <array>
#include <limits>

#include "base/bit_conversions.h"
#include "biosutil.h"
#include "platform/guest/pc.h"

namespace lxorb {

namespace {

constexpr int16_t kDos = 0x21;
constexpr int16_t kVideoBios = 0x10;
constexpr int16_t kEquipmentBios = 0x11;
constexpr int16_t kPrinterBios = 0x17;

struct MediaKind {
  uint8_t mediaByte;
  const char* text;
};

// Index = media code.
constexpr std::array<MediaKind, 7> kMediaKinds = {{
    {0xF0, "3.5 inch DS/HD, or Other."},
    {0xF8, "Fixed Disk Drive."},
    {0xF9, "5.25 inch DS/HD, or 3.5 inch DS/DD."},
    {0xFC, "5.25 inch SS/DD."},
    {0xFD, "5.25 inch DS/DD."},
    {0xFE, "5.25 inch SS/DD, 8 Sector."},
    {0xFF, "5.25 inch DS/DD, 8 Sector."},
}};

// An empty drive argument becomes the current drive (such as C:) in the
// caller's variable; the number DOS gets is the upper-cased first character's
// code minus 64, so A is 1.
int16_t driveNumber(Text& drive) {
  if (drive.empty()) GetCurrentDrive(drive);
  return static_cast<int16_t>(text::code(text::upper(text::left(drive, 1))[0]) - 64);
}

// AX after a call of a BIOS service that takes only AX.
int16_t callForAx(int16_t intNo, int16_t ax, int16_t dx = 0) {
  DosRegs regs;
  regs.ax = ax;
  regs.dx = dx;
  CallInterrupt(intNo, regs, regs);
  return regs.ax;
}

// The field of a binary text from bit `highest` down over `width` bits, as a number.
int16_t bitField(const Text& binary, int highest, int width) {
  int16_t value = 0;
  ParseBinaryWord(text::mid(binary, 16 - highest, width), value);
  return value;
}

int16_t printerStatus(int16_t printer) {
  int16_t status = 0, ignored = 0;
  SplitWord(callForAx(kPrinterBios, 0x0200, static_cast<int16_t>(printer - 1)), status, ignored);
  return status;
}

int32_t clampToInt32(int64_t value) {
  constexpr int64_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value < lowest ? lowest : value > highest ? highest : value);
}

}  // namespace

// A drive that DOS does not know (AL = FFh, no address in DS:BX) is treated
// like an unknown media byte: text and code keep the caller's values.
void GetMediaType(Text& drive, Text& text, int16_t& mediaCode) {
  int16_t number = driveNumber(drive);
  int16_t intNo = kDos;
  DosRegsX regs;
  regs.ax = 0x1C00;
  regs.dx = number;
  CallInterruptX(intNo, regs, regs);
  if ((regs.ax & 0xFF) == 0xFF) return;
  uint8_t mediaByte = pc::peek(static_cast<uint16_t>(regs.ds), static_cast<uint16_t>(regs.bx));
  for (size_t code = 0; code < kMediaKinds.size(); ++code) {
    if (kMediaKinds[code].mediaByte != mediaByte) continue;
    text = kMediaKinds[code].text;
    mediaCode = static_cast<int16_t>(code);
    return;
  }
}

void GetDosVersion(Text& version) {
  int16_t minor = 0, major = 0;
  SplitWord(callForAx(kDos, 0x3000), minor, major);
  version = std::to_string(major) + "." + std::to_string(minor);
}

void GetDiskClusterInfo(Text& drive, int16_t& totalClusters, int16_t& sectorsPerCluster, int16_t& bytesPerSector,
                        int16_t& freeClusters) {
  int16_t number = driveNumber(drive);
  int16_t intNo = kDos;
  DosRegs regs;
  regs.ax = 0x3600;
  regs.dx = number;
  CallInterrupt(intNo, regs, regs);
  totalClusters = regs.dx;
  sectorsPerCluster = regs.ax;
  bytesPerSector = regs.cx;
  freeClusters = regs.bx;
}

// A drive that does not exist gives -1 for all three figures. A figure of
// 2 GiB or more, which a signed 32-bit number cannot hold, is reported as
// 2,147,483,647 (2 GiB less one byte), the way file sizes beyond it are shown.
void GetDiskSpace(Text& drive, int32_t& totalBytes, int32_t& freeBytes, int32_t& usedBytes) {
  int16_t totalClusters = 0, sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0;
  GetDiskClusterInfo(drive, totalClusters, sectorsPerCluster, bytesPerSector, freeClusters);
  if (sectorsPerCluster == -1) {
    totalBytes = freeBytes = usedBytes = -1;
    return;
  }
  int64_t clusterBytes = int64_t{static_cast<uint16_t>(sectorsPerCluster)} * static_cast<uint16_t>(bytesPerSector);
  int64_t total = clusterBytes * static_cast<uint16_t>(totalClusters);
  int64_t free = clusterBytes * static_cast<uint16_t>(freeClusters);
  totalBytes = clampToInt32(total);
  freeBytes = clampToInt32(free);
  usedBytes = clampToInt32(total - free);
}

void GetEquipment(int16_t& printers, int16_t& serialPorts, int16_t& gamePort, int16_t& mathCoprocessor,
                  int16_t& disketteDrives) {
  Text binary;
  FormatBinaryWord(callForAx(kEquipmentBios, 0), binary);
  int16_t hasDiskettes = 0;
  TestBinaryDigit(binary, 0, hasDiskettes);
  disketteDrives = hasDiskettes ? static_cast<int16_t>(1 + bitField(binary, 7, 2)) : 0;
  TestBinaryDigit(binary, 1, mathCoprocessor);
  serialPorts = bitField(binary, 11, 3);
  TestBinaryDigit(binary, 12, gamePort);
  printers = bitField(binary, 15, 2);
}

void TestPrinterStatusBit1(const int16_t& printer, int16_t& result) {
  int16_t bit1 = 0;
  TestBit(printerStatus(printer), 1, bit1);
  result = bit1 ? 0 : 1;
}

void CheckPrinterReady(const int16_t& printer, int16_t& result) {
  int16_t status = printerStatus(printer);
  int16_t notBusy = 0, selected = 0;
  TestBit(status, 7, notBusy);
  TestBit(status, 4, selected);
  result = notBusy && selected ? 1 : 0;
}

void GetVerifyFlag(int16_t& state) { state = static_cast<int16_t>(callForAx(kDos, 0x5400) & 0xFF); }

void GetVideoMode(int16_t& mode, int16_t& columns, int16_t& page) {
  int16_t intNo = kVideoBios;
  DosRegs regs;
  regs.ax = 0x0F00;
  CallInterrupt(intNo, regs, regs);
  SplitWord(regs.ax, columns, mode);
  int16_t ignored = 0;
  SplitWord(regs.bx, page, ignored);
}

}  // namespace lxorb
