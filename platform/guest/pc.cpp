#include "platform/guest/pc.h"

#include "platform/board/machine.h"

namespace pc {

namespace {
Machine& m() { return Machine::current(); }
}  // namespace

void interrupt(uint8_t number, Registers& regs) { m().interrupt(number, regs); }

uint16_t dataSegment() { return m().data().segment(); }
uint8_t peek(uint16_t segment, uint16_t offset) { return m().memory().read8(segment, offset); }
void poke(uint16_t segment, uint16_t offset, uint8_t value) {
  m().memory().write8(segment, offset, value);
  if (segment >= layout::kMonoTextSegment) m().memory().noteVideoWrite();
}
uint16_t peekWord(uint16_t segment, uint16_t offset) { return m().memory().read16(segment, offset); }

uint8_t inPort(uint16_t port) { return m().inPort(port); }
void disableInterrupts() { m().setInterruptsEnabled(false); }
void enableInterrupts() { m().setInterruptsEnabled(true); }

std::string pollKey() { return m().pollKey(); }

std::string waitKey() {
  for (;;) {
    std::string key = pollKey();
    if (!key.empty()) return key;
  }
}

void setPollHook(PollHook hook) {
  if (!hook) return m().setKeyHook(nullptr);
  m().setKeyHook([hook = std::move(hook)](std::optional<Key> key) {
    std::vector<Key> given;
    for (const std::string& text : hook(key ? Keyboard::pollText(*key) : std::string())) {
      if (text.size() == 2 && text[0] == '\0')
        given.push_back(Key{0, static_cast<uint8_t>(text[1])});
      else if (text.size() == 1)
        given.push_back(Key{static_cast<uint8_t>(text[0]), 0});
    }
    return given;
  });
}

float timer() { return m().timer(); }
void sound(int frequency, double ticks) { m().sound(frequency, ticks); }

namespace console {
void setColours(int foreground, int background) { m().console().setColours(foreground, background); }
void locate(int row, int column) { m().console().locate(row, column); }
int row() { return m().console().row(); }
int column() { return m().console().column(); }
void showCursor(bool visible) { m().console().setCursorVisible(visible); }
void setCursorShape(int startLine, int endLine) { m().console().setCursorShape(startLine, endLine); }
void print(std::string_view cp437, bool lineEnd) { m().console().print(cp437, lineEnd); }
uint8_t attributeAt(int row, int column) { return m().console().attributeAt(row, column); }
uint8_t characterAt(int row, int column) { return m().console().characterAt(row, column); }
}  // namespace console

}  // namespace pc
