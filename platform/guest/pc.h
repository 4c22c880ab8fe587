#pragma once
// What a program of the virtual PC reaches directly, as a BASIC program does:
// software interrupts, memory (PEEK, POKE, the data segment), ports and the
// interrupt flag, the console (COLOR, LOCATE, PRINT, SCREEN), the keyboard
// poll (INKEY$), the clock (TIMER) and the speaker (SOUND). Every call goes to
// the current machine.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/registers.h"

namespace pc {

void interrupt(uint8_t number, Registers& regs);

uint16_t dataSegment();
uint8_t peek(uint16_t segment, uint16_t offset);
void poke(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t peekWord(uint16_t segment, uint16_t offset);

uint8_t inPort(uint16_t port);
void disableInterrupts();
void enableInterrupts();

std::string pollKey();
// Polls until a key arrives and returns it; each poll that finds nothing
// sleeps as a waiting poll does.
std::string waitKey();
// A hook on the program's own key polls, as a keyboard macro program hooks
// the BIOS keyboard service: called on every poll with the key taken (in the
// form pollKey returns it, empty when none waits), it gives the keys the
// polls are to see instead, in order; none drops the key. Keys beyond the
// first are seen by the next polls, ahead of any typed.
using PollHook = std::function<std::vector<std::string>(const std::string& key)>;
// Installs the hook; an empty one removes it, and the keys it gave that no
// poll took yet.
void setPollHook(PollHook hook);
float timer();
void sound(int frequency, double ticks);

namespace console {
void setColours(int foreground, int background);
void locate(int row, int column);
int row();
int column();
void showCursor(bool visible);
void setCursorShape(int startLine, int endLine);
void print(std::string_view cp437, bool lineEnd = false);
uint8_t attributeAt(int row, int column);
uint8_t characterAt(int row, int column);
}  // namespace console

}  // namespace pc
