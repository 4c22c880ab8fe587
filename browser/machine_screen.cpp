// Disk and machine: the figures of the current drive and of the machine in one
// box, numbers and the binary texts of the words they come from; beside the
// DOS figures of the disk, the host's own, which DOS cannot count.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "biosutil.h"
#include "browser.h"
#include "directory_listing.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kLabelWidth = 20;

Text labelled(const Text& label, const Text& value) { return text::field(label, kLabelWidth) + value; }

// DOS counts a disk to 65,535 clusters of 64 sectors of 512 bytes at most:
// a figure that reaches it stands for that much or more.
constexpr long long kDosDiskLimit = 65535LL * 64 * 512;

Text bytesText(long long bytes, const Text& what) {
  if (bytes >= kDosDiskLimit) return "2 GiB or more " + what + " (DOS counts no further)";
  return groupedDigits(bytes) + " bytes " + what;
}

// Used space is the difference of two figures; it is known only when neither
// is capped.
Text usedText(long long total, long long free) {
  if (total >= kDosDiskLimit && free >= kDosDiskLimit) return "used: not known (DOS counts no further than 2 GiB)";
  if (total >= kDosDiskLimit) return "used: at least " + groupedDigits(total - free) + " bytes";
  return groupedDigits(total - free) + " bytes used";
}

// A size in the binary units a user reads: 252.0 GiB.
Text sizeInUnits(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB"};
  size_t unit = 0;
  double value = static_cast<double>(bytes);
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

// The host's own figures of the drive, whole, as the extended free-space
// service of later DOS versions (INT 21h 7303h) gives them; nothing when the
// drive gives none.
struct HostFigures {
  uint64_t total = 0, free = 0;
};
std::optional<HostFigures> hostFiguresOf(const Text& drive) {
  const Text root = drive + "\\" + '\0';
  Text record(0x2C, '\0');
  DosRegsX regs;
  {
    pc::Placement placedRoot(root);
    pc::Placement placedRecord(record, true);
    regs.ax = 0x7303;
    regs.cx = static_cast<int16_t>(record.size());
    regs.ds = static_cast<int16_t>(placedRoot.segment());
    regs.dx = static_cast<int16_t>(placedRoot.offset());
    regs.es = static_cast<int16_t>(placedRecord.segment());
    regs.di = static_cast<int16_t>(placedRecord.offset());
    int16_t intNo = 0x21;
    CallInterruptX(intNo, regs, regs);
  }
  if (regs.flags & 1) return std::nullopt;
  auto dword = [&](size_t at) {
    uint64_t value = 0;
    for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(record[at + i]);
    return value;
  };
  const uint64_t clusterBytes = dword(0x04) * dword(0x08);
  return HostFigures{dword(0x10) * clusterBytes, dword(0x0C) * clusterBytes};
}

Text binary(int16_t word) {
  Text bits;
  FormatBinaryWord(word, bits);
  return bits;
}

Text yesNo(int16_t flag) { return flag ? "yes" : "no"; }

std::vector<Text> diskLines() {
  Text drive;  // empty: the current drive, filled in by the first call
  Text media = "an unknown medium";
  int16_t mediaCode = -1;
  GetMediaType(drive, media, mediaCode);
  std::vector<Text> lines = {labelled("Drive " + drive, media + "  (media code " + std::to_string(mediaCode) + ")")};

  int32_t total = 0, free = 0, used = 0;
  GetDiskSpace(drive, total, free, used);
  if (total < 0) {
    lines.push_back(labelled("Disk space", "not known: the drive gives no figures"));
  } else {
    lines.push_back(labelled("Disk space", bytesText(total, "in all")));
    lines.push_back(labelled("", bytesText(free, "free")));
    lines.push_back(labelled("", usedText(total, free)));
  }
  if (std::optional<HostFigures> host = hostFiguresOf(drive)) {
    auto figure = [](uint64_t bytes, const Text& what) {
      return groupedDigits(static_cast<long long>(bytes)) + " bytes " + what + " (" + sizeInUnits(bytes) + ")";
    };
    lines.push_back(labelled("Host disk", figure(host->total, "in all")));
    lines.push_back(labelled("", figure(host->free, "free")));
  }

  int16_t clusters = 0, sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0;
  GetDiskClusterInfo(drive, clusters, sectorsPerCluster, bytesPerSector, freeClusters);
  auto unsignedWord = [](int16_t word) { return static_cast<long long>(static_cast<uint16_t>(word)); };
  lines.push_back(labelled("Clusters", groupedDigits(unsignedWord(clusters)) + " of " +
                                           countOf(unsignedWord(sectorsPerCluster), "sector", "sectors") + " of " +
                                           groupedDigits(unsignedWord(bytesPerSector)) + " bytes, " +
                                           groupedDigits(unsignedWord(freeClusters)) + " free"));
  return lines;
}

Text initialVideoModeText(int16_t mode) {
  switch (mode) {
    case 1: return "1: 40 x 25 colour";
    case 2: return "2: 80 x 25 colour";
    case 3: return "3: 80 x 25 monochrome";
    default: return std::to_string(mode) + ": an adapter with a BIOS of its own";
  }
}

std::vector<Text> machineLines() {
  std::vector<Text> lines;
  Text version;
  GetDosVersion(version);
  lines.push_back(labelled("DOS version", version));

  int16_t verify = 0;
  GetVerifyFlag(verify);
  lines.push_back(labelled("Verify after write", verify ? "on" : "off"));

  int16_t kilobytes = 0;
  GetMemorySize(kilobytes);
  lines.push_back(labelled("Memory", text::field(std::to_string(kilobytes) + " KB", 12) + binary(kilobytes)));

  // The equipment word itself, for its binary text; GetEquipment reads its fields.
  int16_t equipmentInterrupt = 0x11;
  DosRegs registers;
  CallInterrupt(equipmentInterrupt, registers, registers);
  int16_t high = 0, low = 0;
  SplitWord(registers.ax, high, low);
  lines.push_back(labelled("Equipment word", binary(registers.ax) + "  high byte " + std::to_string(high) +
                                                 ", low byte " + std::to_string(low)));
  int16_t printers = 0, serialPorts = 0, gamePort = 0, coprocessor = 0, diskettes = 0;
  GetEquipment(printers, serialPorts, gamePort, coprocessor, diskettes);
  lines.push_back(labelled("", "printers " + std::to_string(printers) + ", serial ports " +
                                   std::to_string(serialPorts) + ", game port " + yesNo(gamePort)));
  lines.push_back(
      labelled("", "maths coprocessor " + yesNo(coprocessor) + ", diskette drives " + std::to_string(diskettes)));

  int16_t mode = 0, columns = 0, page = 0;
  GetVideoMode(mode, columns, page);
  int16_t modeWord = 0;  // AX as the BIOS gave it: columns in the high byte, mode in the low
  JoinBytes(columns, mode, modeWord);
  lines.push_back(labelled("Video mode", std::to_string(mode) + ", " + std::to_string(columns) + " columns, page " +
                                             std::to_string(page) + "   AX " + binary(modeWord)));
  int16_t initialMode = 0;
  GetInitialVideoMode(initialMode);
  lines.push_back(labelled("Initial video mode", initialVideoModeText(initialMode)));

  for (int16_t printer = 1; printer <= 3; ++printer) {
    int16_t ready = 0, bit1Clear = 0;
    CheckPrinterReady(printer, ready);
    TestPrinterStatusBit1(printer, bit1Clear);
    lines.push_back(labelled(printer == 1 ? "Printers" : "", "LPT" + std::to_string(printer) +
                                                                 (ready ? " ready" : " not ready") + ", status bit 1 " +
                                                                 (bit1Clear ? "clear" : "set")));
  }
  return lines;
}

}  // namespace

void showDiskAndMachine() {
  SavedScreen saved;
  showKeyHints("Any key: back");
  std::vector<Text> lines = diskLines();
  auto separatorLine = static_cast<int16_t>(lines.size());
  lines.push_back("");
  for (Text& line : machineLines()) lines.push_back(std::move(line));
  WindowBox box = drawTextWindow("Disk and machine", lines, look::kText, look::kWindow);
  int16_t row = static_cast<int16_t>(box.top + 1 + separatorLine), type = separator::kSingleToDoubleSides;
  DrawSeparator(row, box.left, row, box.right, type, look::kFrame, look::kWindow);
  pc::waitKey();
}

}  // namespace browser
