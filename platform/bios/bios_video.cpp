// The video BIOS (INT 10h): scrolling a window of the text screen up (06h) or
// down (07h). AL is the number of lines (0, or at least the window's height,
// blanks it), BH the attribute of the freed rows, CH/CL the top-left and DH/DL
// the bottom-right corner, counted from 0.
#include <algorithm>
#include <optional>

#include "platform/board/machine.h"
#include "platform/bios/bios_services.h"

namespace pc {

namespace {

struct Window {
  int top, left, bottom, right;
  int height() const { return bottom - top + 1; }
};

// Cells of the text screen with the BIOS's row length.
class TextScreen {
 public:
  explicit TextScreen(Machine& machine)
      : memory_(machine.memory()),
        segment_(machine.console().videoSegment()),
        columns_(memory_.read16(layout::kBiosDataSegment, layout::kColumnsWord)) {}

  int columns() const { return columns_; }
  uint16_t cell(int row, int column) const { return memory_.read16(segment_, offset(row, column)); }
  void setCell(int row, int column, uint16_t value) { memory_.write16(segment_, offset(row, column), value); }

  void copyRow(const Window& w, int from, int to) {
    for (int column = w.left; column <= w.right; ++column) setCell(to, column, cell(from, column));
  }
  void blankRow(const Window& w, int row, uint8_t attribute) {
    for (int column = w.left; column <= w.right; ++column)
      setCell(row, column, static_cast<uint16_t>(' ' | attribute << 8));
  }

 private:
  uint16_t offset(int row, int column) const { return static_cast<uint16_t>((row * columns_ + column) * 2); }

  Memory& memory_;
  uint16_t segment_;
  int columns_;
};

// The window of the registers, its bottom-right corner kept on the screen as
// the BIOS does; nothing when it is empty.
std::optional<Window> windowOf(const Registers& regs, const TextScreen& screen) {
  Window w{regs.ch(), regs.cl(), std::min<int>(regs.dh(), Console::kRows - 1),
           std::min<int>(regs.dl(), screen.columns() - 1)};
  if (w.top > w.bottom || w.left > w.right) return std::nullopt;
  return w;
}

void scroll(Machine& machine, Registers& regs, bool up) {
  TextScreen screen(machine);
  auto window = windowOf(regs, screen);
  if (!window) return;
  const Window& w = *window;
  int lines = regs.al();
  if (lines == 0 || lines > w.height()) lines = w.height();
  if (up) {
    for (int row = w.top; row + lines <= w.bottom; ++row) screen.copyRow(w, row + lines, row);
    for (int row = w.bottom - lines + 1; row <= w.bottom; ++row) screen.blankRow(w, row, regs.bh());
  } else {
    for (int row = w.bottom; row - lines >= w.top; --row) screen.copyRow(w, row - lines, row);
    for (int row = w.top; row < w.top + lines; ++row) screen.blankRow(w, row, regs.bh());
  }
  machine.memory().noteVideoWrite();
}

}  // namespace

void installVideoBios(Machine& machine) {
  machine.interrupts().provide(0x10, 0x06, [&machine](Registers& regs) { scroll(machine, regs, true); });
  machine.interrupts().provide(0x10, 0x07, [&machine](Registers& regs) { scroll(machine, regs, false); });
}

}  // namespace pc
