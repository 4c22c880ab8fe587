// The BIOS machine services: print screen (INT 05h), the video mode (INT 10h
// 0Fh), the equipment list (INT 11h), the memory size (INT 12h) and the
// printer status (INT 17h 02h).
#include <memory>
#include <string>

#include "platform/common/cp437.h"
#include "platform/board/machine.h"
#include "platform/bios/printers.h"
#include "platform/bios/bios_services.h"

namespace pc {

namespace {

constexpr int kPrintScreenPort = 0;  // LPT1
constexpr uint8_t kPrintScreenDone = 0x00;
constexpr uint8_t kPrintScreenFailed = 0xFF;

// Diskette drives (bits 0 and 7-6) and printers (bits 15-14) as mapped; the
// other fields stay as the machine set them.
uint16_t equipmentWord(uint16_t base, int disketteDrives, int printers) {
  uint16_t word = static_cast<uint16_t>(base & ~0xC0C1);
  if (disketteDrives > 0) word = static_cast<uint16_t>(word | 0x0001 | ((disketteDrives - 1) << 6));
  return static_cast<uint16_t>(word | (printers << 14));
}

int disketteDrives(const DriveTable& drives) { return (drives.find(0) ? 1 : 0) + (drives.find(1) ? 1 : 0); }

// The text screen as lines of UTF-8, trailing blanks trimmed.
std::string screenText(const Console& console) {
  std::string out;
  for (int row = 1; row <= Console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= Console::kColumns; ++column)
      line += static_cast<char>(console.characterAt(row, column));
    size_t end = line.find_last_not_of(std::string(" \0", 2));
    line.resize(end == std::string::npos ? 0 : end + 1);
    out += cp437::toUtf8(line) + "\n";
  }
  return out;
}

}  // namespace

void installMachineBios(Machine& machine) {
  InterruptTable& interrupts = machine.interrupts();
  Memory& memory = machine.memory();
  auto printers = std::make_shared<const Printers>(
      Printers::fromEnvironment([&machine](const std::string& name) { return machine.environment(name); }));

  memory.write16(layout::kBiosDataSegment, layout::kEquipmentWord,
                 equipmentWord(memory.read16(layout::kBiosDataSegment, layout::kEquipmentWord),
                               disketteDrives(machine.dos().drives), printers->mappedCount()));

  // 05h: the text screen to LPT1 when it is mapped; the outcome in 0050:0000.
  interrupts.provide(0x05, [&machine, printers](Registers&) {
    if (!printers->mapped(kPrintScreenPort)) return;
    bool printed = printers->print(kPrintScreenPort, screenText(machine.console()));
    machine.memory().write8(layout::kPrintScreenStatusSegment, 0, printed ? kPrintScreenDone : kPrintScreenFailed);
  });

  // 10h 0Fh: AL the mode, AH the columns, BH the active page.
  interrupts.provide(0x10, 0x0F, [&memory](Registers& r) {
    r.setAl(memory.read8(layout::kBiosDataSegment, layout::kVideoModeByte));
    r.setAh(memory.read8(layout::kBiosDataSegment, layout::kColumnsWord));
    r.setBh(memory.read8(layout::kBiosDataSegment, layout::kActivePageByte));
  });

  // 11h: AX the equipment word.
  interrupts.provide(
      0x11, [&memory](Registers& r) { r.ax = memory.read16(layout::kBiosDataSegment, layout::kEquipmentWord); });

  // 12h: AX the kilobytes of conventional memory.
  interrupts.provide(
      0x12, [&memory](Registers& r) { r.ax = memory.read16(layout::kBiosDataSegment, layout::kMemorySizeWord); });

  // 17h 02h: AH the status byte of printer DX (0 = LPT1).
  interrupts.provide(0x17, 0x02, [printers](Registers& r) { r.setAh(printers->status(r.dx)); });
}

}  // namespace pc
