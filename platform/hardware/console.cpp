#include "platform/hardware/console.h"

#include "platform/common/error_stop.h"
#include "platform/hardware/backend.h"
#include "platform/hardware/memory.h"

namespace pc {

void Console::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    lxorb::errorStop(lxorb::StopKind::InvalidArgument, "console colour");
  foreground_ = foreground;
  background_ = background;
}

uint8_t Console::attribute() const {
  return static_cast<uint8_t>((foreground_ & 15) | ((background_ & 7) << 4) | ((foreground_ & 16) ? 0x80 : 0));
}

void Console::locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns)
    lxorb::errorStop(lxorb::StopKind::InvalidArgument, "cursor position");
  row_ = row;
  column_ = column;
  pendingWrap_ = false;
}

void Console::setCursorShape(int startLine, int endLine) {
  if (startLine < 0 || startLine > 31 || endLine < 0 || endLine > 31)
    lxorb::errorStop(lxorb::StopKind::InvalidArgument, "cursor shape");
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
}

uint16_t Console::videoSegment() const {
  uint16_t equipment = memory_.read16(layout::kBiosDataSegment, layout::kEquipmentWord);
  return (equipment & 0x30) == 0x30 ? layout::kMonoTextSegment : layout::kColourTextSegment;
}

uint16_t Console::cellOffset(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns)
    lxorb::errorStop(lxorb::StopKind::InvalidArgument, "screen cell");
  return static_cast<uint16_t>(((row - 1) * kColumns + column - 1) * 2);
}

uint8_t Console::characterAt(int row, int column) const {
  return memory_.read8(videoSegment(), cellOffset(row, column));
}

uint8_t Console::attributeAt(int row, int column) const {
  return memory_.read8(videoSegment(), static_cast<uint16_t>(cellOffset(row, column) + 1));
}

void Console::scrollUp() {
  Memory& memory = memory_;
  constexpr uint16_t kRowBytes = kColumns * 2;
  uint16_t seg = videoSegment();
  memory.moveBytes(seg, kRowBytes, 0, (kRows - 1) * kRowBytes);
  memory.fillWords(seg, (kRows - 1) * kRowBytes, kColumns, static_cast<uint16_t>(' ' | (attribute() << 8)));
  memory.noteVideoWrite();
}

void Console::newLine() {
  pendingWrap_ = false;
  column_ = 1;
  if (row_ == kRows)
    scrollUp();
  else
    ++row_;
}

void Console::put(uint8_t character) {
  if (pendingWrap_) newLine();
  uint16_t offset = static_cast<uint16_t>(((row_ - 1) * kColumns + column_ - 1) * 2);
  memory_.write16(videoSegment(), offset, static_cast<uint16_t>(character | (attribute() << 8)));
  if (column_ == kColumns)
    pendingWrap_ = true;
  else
    ++column_;
}

void Console::print(std::string_view text, bool lineEnd, ConsoleStream stream) {
  for (char c : text) put(static_cast<uint8_t>(c));
  if (!text.empty()) {
    memory_.noteVideoWrite();
    backend_.consoleText(text, attribute(), stream);
  }
  if (lineEnd) {
    newLine();
    backend_.consoleLineEnd(stream);
  }
}

}  // namespace pc
