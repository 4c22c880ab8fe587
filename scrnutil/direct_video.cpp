// Direct output into text video memory, word copies, screen save and restore,
// and window scrolling through the video BIOS.
#include "base/interrupt_calls.h"
#include "platform/common/memory_layout.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

using pc::layout::kBiosDataSegment;
using pc::layout::kColumnsWord;
using pc::layout::kCrtBasePortWord;
using pc::layout::kEquipmentWord;
constexpr uint16_t kMonoSegment = pc::layout::kMonoTextSegment;
constexpr uint16_t kColourSegment = pc::layout::kColourTextSegment;
constexpr uint16_t kStatusPortOffset = 6;  // CRT status register: base port + 6
constexpr uint8_t kRetraceBit = 0x01;

// Equipment bits 4 and 5 both set: the initial video mode is 80 x 25 monochrome.
bool monochromeDisplay() { return (pc::peekWord(kBiosDataSegment, kEquipmentWord) & 0x30) == 0x30; }

// Waits for the start of a horizontal retrace: while the bit is set, then until it is set.
void awaitRetrace(uint16_t statusPort) {
  while (pc::inPort(statusPort) & kRetraceBit) {
  }
  while (!(pc::inPort(statusPort) & kRetraceBit)) {
  }
}

// A register word from its high and low bytes.
int16_t highLow(int high, int low) { return static_cast<int16_t>((high & 0xFF) << 8 | (low & 0xFF)); }

}  // namespace

void WriteDirect(const Text& text, const int16_t& row, const int16_t& column, const int16_t& attribute) {
  if (text.empty()) return;
  uint16_t columns = pc::peekWord(kBiosDataSegment, kColumnsWord);
  // 16-bit arithmetic, as the cell address is computed on the PC.
  auto offset = static_cast<uint16_t>(((row - 1) * columns + (column - 1)) * 2);
  auto attributeByte = static_cast<uint8_t>(attribute & 0xFF);

  if (monochromeDisplay()) {
    for (char c : text) {
      pc::poke(kMonoSegment, offset++, static_cast<uint8_t>(c));
      pc::poke(kMonoSegment, offset++, attributeByte);
    }
    return;
  }

  // On a colour adapter every byte waits for a retrace, so the writes cause no snow.
  auto statusPort = static_cast<uint16_t>(pc::peekWord(kBiosDataSegment, kCrtBasePortWord) + kStatusPortOffset);
  pc::disableInterrupts();
  for (char c : text) {
    awaitRetrace(statusPort);
    pc::poke(kColourSegment, offset++, static_cast<uint8_t>(c));
    awaitRetrace(statusPort);
    pc::poke(kColourSegment, offset++, attributeByte);
  }
  pc::enableInterrupts();
}

void MoveWords(const int16_t& sourceSegment, const int16_t& sourceOffset, const int16_t& destinationSegment,
               const int16_t& destinationOffset, const int16_t& wordCount) {
  auto byteCount = static_cast<uint16_t>(static_cast<uint16_t>(wordCount) * 2);
  auto fromSegment = static_cast<uint16_t>(sourceSegment);
  auto toSegment = static_cast<uint16_t>(destinationSegment);
  auto from = static_cast<uint16_t>(sourceOffset);
  auto to = static_cast<uint16_t>(destinationOffset);
  // Byte by byte in ascending order; offsets wrap within their segments.
  for (uint16_t i = 0; i < byteCount; ++i)
    pc::poke(toSegment, static_cast<uint16_t>(to + i), pc::peek(fromSegment, static_cast<uint16_t>(from + i)));
}

// The screen copies move as many words as the buffer's highest index says; a
// buffer too large for the data segment is an out-of-memory error stop.
void SaveScreen(ScreenBuffer& buffer) {
  if (buffer.empty()) return;
  pc::Placement placed(buffer, true);
  const auto words = static_cast<int16_t>(buffer.size() - 1);
  const auto screenSegment = static_cast<int16_t>(kColourSegment);
  const int16_t screenOffset = 0;
  const auto bufferSegment = static_cast<int16_t>(placed.segment());
  const auto bufferOffset = static_cast<int16_t>(placed.offset());
  MoveWords(screenSegment, screenOffset, bufferSegment, bufferOffset, words);
}

void RestoreScreen(const ScreenBuffer& buffer) {
  if (buffer.empty()) return;
  ScreenBuffer copy = buffer;
  pc::Placement placed(copy, false);
  const auto words = static_cast<int16_t>(buffer.size() - 1);
  const auto screenSegment = static_cast<int16_t>(kColourSegment);
  const int16_t screenOffset = 0;
  const auto bufferSegment = static_cast<int16_t>(placed.segment());
  const auto bufferOffset = static_cast<int16_t>(placed.offset());
  MoveWords(bufferSegment, bufferOffset, screenSegment, screenOffset, words);
}

void ScrollWindow(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
                  const int16_t& lineCount, const int16_t& direction, const Text& text) {
  constexpr uint8_t kScrollUp = 0x06, kScrollDown = 0x07;
  uint8_t function;
  if (direction == 1)
    function = kScrollUp;
  else if (direction == -1)
    function = kScrollDown;
  else
    return;

  // The colours of the cell above and to the left: a box's top-left corner.
  int16_t attribute = pc::console::attributeAt(top - 1, left - 1);

  DosRegs regs;
  regs.ax = highLow(function, lineCount);  // AL = 0 blanks the whole window
  regs.bx = highLow(attribute, 0);
  regs.cx = highLow(top - 1, left - 1);
  regs.dx = highLow(bottom - 1, right - 1);
  int16_t videoInterrupt = 0x10;
  CallInterrupt(videoInterrupt, regs, regs);

  const int16_t freedRow = function == kScrollUp ? bottom : top;
  WriteDirect(text, freedRow, left, attribute);
}

}  // namespace lxorb
