#pragma once
// The console as a BASIC program sees it: current colours, a cursor with a
// position, visibility and shape, and printing with or without a line end into
// video memory, scrolling at the bottom. Output also goes to the backend as a
// text stream.
#include <cstdint>
#include <string_view>

#include "platform/hardware/backend.h"

namespace pc {

class Backend;
class Memory;

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Console(Memory& memory, Backend& backend) : memory_(memory), backend_(backend) {}

  void setColours(int foreground, int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // Foreground 0-15, background 0-7; a foreground of 16-31 blinks.
  uint8_t attribute() const;

  // 1-based row and column; outside the screen is an error stop.
  void locate(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }

  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  void setCursorShape(int startLine, int endLine);
  bool cursorVisible() const { return cursorVisible_; }
  int cursorStart() const { return cursorStart_; }
  int cursorEnd() const { return cursorEnd_; }

  // Error messages go to the error stream; on the screen both look the same.
  void print(std::string_view text, bool lineEnd, ConsoleStream stream = ConsoleStream::Output);

  // A cell of the screen; outside the screen is an error stop.
  uint8_t characterAt(int row, int column) const;
  uint8_t attributeAt(int row, int column) const;

  // The text video memory shown: monochrome when the equipment word says so.
  uint16_t videoSegment() const;

 private:
  uint16_t cellOffset(int row, int column) const;
  void put(uint8_t character);
  void newLine();
  void scrollUp();

  Memory& memory_;
  Backend& backend_;
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;  // the last print filled column 80; the wrap waits for the next character
  bool cursorVisible_ = false;
  int cursorStart_ = 6;
  int cursorEnd_ = 7;
};

}  // namespace pc
