#pragma once
// The 80 x 25 text screen turned into terminal bytes: code page 437 cells
// become UTF-8 (with the screen glyphs for codes 1 to 31 and 127), attributes
// become the 16 palette colours (bright foregrounds as bold where a terminal
// has only 8), and a copy of what the terminal shows keeps the output to the
// cells that changed. A pure function of the images it is given.
#include <array>
#include <cstdint>
#include <string>

namespace pc {

// What the screen shows: cells in video-memory order (character in the low
// byte, attribute in the high byte) and the cursor.
struct ScreenImage {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kCells = kRows * kColumns;

  std::array<uint16_t, kCells> cells{};
  int cursorRow = 1;     // 1 to 25
  int cursorColumn = 1;  // 1 to 80
  bool cursorVisible = false;
  int cursorStart = 6;  // scan lines of the cursor, as the PC sets them
  int cursorEnd = 7;

  bool operator==(const ScreenImage&) const = default;
};

enum class ColourDepth { Sixteen, Eight };

// The SGR sequence for an attribute: foreground 0-15, background 0-7, bit 7 blink.
std::string colourSequence(uint8_t attribute, ColourDepth depth);

// The DECSCUSR cursor style for the PC's cursor scan lines: a block when the
// cursor fills half the cell or more, an underline otherwise (both blinking).
int cursorStyle(int startLine, int endLine);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(ColourDepth depth = ColourDepth::Sixteen) : depth_(depth) {}

  // The bytes that bring the terminal from what it shows to `image`: the
  // changed cells, then the cursor. The first render, and the first after
  // invalidate(), clears the terminal and draws every cell.
  std::string render(const ScreenImage& image);

  // What the terminal shows is no longer known (it was given back, resized or
  // written over): the next render draws everything.
  void invalidate() { known_ = false; }

  // Where row 1, column 1 of the screen stands in the terminal: `rows` and
  // `columns` cells below and right of its top-left corner. A change draws
  // everything at the next render.
  void setOrigin(int rows, int columns);

 private:
  void drawRow(const ScreenImage& image, int row, bool all, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void drawCell(uint16_t cell, std::string& out);
  void drawCursor(const ScreenImage& image, std::string& out);

  ColourDepth depth_;
  bool known_ = false;
  ScreenImage shown_;
  // The terminal's state after the bytes sent so far; 0 or -1 when unknown.
  int terminalRow_ = 0;
  int terminalColumn_ = 0;
  int terminalAttribute_ = -1;
  int terminalCursorStyle_ = 0;
  int originRows_ = 0, originColumns_ = 0;
};

// A screen that tells the user the terminal is too small for the 80 x 25
// screen, in the terminal's default colours, each line fitted to its width.
std::string tooSmallNotice(int columns, int rows);

}  // namespace pc
