// The screen turned into terminal bytes, checked by playing the bytes into a
// small model of a terminal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/common/cp437.h"
#include "platform/backends/screen_render.h"

namespace {

using pc::ColourDepth;
using pc::ScreenImage;
using pc::ScreenRenderer;

// Enough of a terminal to follow the renderer: cursor moves, SGR (kept as the
// sequence that set it), erase display, cursor visibility and style, UTF-8
// text; autowrap off, so writing the last column stays there.
class TerminalModel {
 public:
  struct Cell {
    char32_t character = ' ';
    std::string colours = "default";
  };

  void play(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_EQ(bytes.at(i + 1), '[') << "only CSI sequences are sent";
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size()) << "unfinished sequence";
        control(bytes.substr(i, end + 1 - i), bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      size_t length = 1;
      auto lead = static_cast<unsigned char>(bytes[i]);
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      std::string glyph = bytes.substr(i, length);
      ASSERT_GE(row, 1);
      ASSERT_LE(row, 25);
      ASSERT_GE(column, 1);
      ASSERT_LE(column, 80);
      cells[(row - 1) * 80 + column - 1] = {decode(glyph), colours};
      if (column < 80) ++column;
      i += length;
    }
  }

  std::vector<Cell> cells = std::vector<Cell>(2000);
  int row = 1, column = 1;
  std::string colours = "default";
  bool cursorVisible = true;
  int cursorStyle = 0;
  int clears = 0;
  // The cells above and left of the screen in the terminal.
  int originRow = 0, originColumn = 0;

 private:
  static char32_t decode(const std::string& utf8) {
    auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[k])); };
    if (utf8.size() == 1) return b(0);
    if (utf8.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  }

  void control(const std::string& whole, const std::string& parameters, char final) {
    if (final == 'm') {
      colours = parameters == "0" ? "default" : whole;
    } else if (final == 'H') {
      size_t semicolon = parameters.find(';');
      row = std::stoi(parameters.substr(0, semicolon)) - originRow;
      column = (semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1))) - originColumn;
    } else if (final == 'J') {
      ASSERT_EQ(parameters, "2");
      cells.assign(2000, Cell{' ', colours});
      ++clears;
    } else if (parameters == "?25" && (final == 'h' || final == 'l')) {
      cursorVisible = final == 'h';
    } else if (final == 'q') {
      cursorStyle = std::stoi(parameters);
    } else {
      FAIL() << "unexpected sequence " << parameters << final;
    }
  }
};

// The model shows exactly the image.
void expectShows(const TerminalModel& terminal, const ScreenImage& image, ColourDepth depth) {
  for (int i = 0; i < ScreenImage::kCells; ++i) {
    auto character = static_cast<uint8_t>(image.cells[i] & 0xFF);
    auto attribute = static_cast<uint8_t>(image.cells[i] >> 8);
    ASSERT_EQ(terminal.cells[i].character, pc::cp437::toUnicode(character)) << "cell " << i;
    ASSERT_EQ(terminal.cells[i].colours, pc::colourSequence(attribute, depth)) << "cell " << i;
  }
  EXPECT_EQ(terminal.cursorVisible, image.cursorVisible);
  if (image.cursorVisible) {
    EXPECT_EQ(terminal.row, image.cursorRow);
    EXPECT_EQ(terminal.column, image.cursorColumn);
    EXPECT_EQ(terminal.cursorStyle, pc::cursorStyle(image.cursorStart, image.cursorEnd));
  }
}

ScreenImage blankScreen() {
  ScreenImage image;
  image.cells.fill(0x0720);
  return image;
}

void put(ScreenImage& image, int row, int column, const std::string& cp437, uint8_t attribute) {
  for (size_t i = 0; i < cp437.size(); ++i)
    image.cells[(row - 1) * 80 + column - 1 + static_cast<int>(i)] =
        static_cast<uint16_t>(static_cast<uint8_t>(cp437[i]) | attribute << 8);
}

TEST(ScreenRender, FirstRenderClearsAndDrawsEveryCell) {
  ScreenImage image = blankScreen();
  put(image, 1, 1, "\xC9\xCD\xBB", 0x1E);
  put(image, 25, 78, "END", 0x4F);
  ScreenRenderer renderer;
  TerminalModel terminal;
  terminal.cells.assign(2000, {U'x', "junk"});
  terminal.play(renderer.render(image));
  EXPECT_EQ(terminal.clears, 1);
  expectShows(terminal, image, ColourDepth::Sixteen);
}

TEST(ScreenRender, AnUnchangedScreenSendsNothing) {
  ScreenImage image = blankScreen();
  image.cursorVisible = true;
  ScreenRenderer renderer;
  renderer.render(image);
  EXPECT_EQ(renderer.render(image), "");
}

TEST(ScreenRender, OnlyChangedCellsAreSent) {
  ScreenImage image = blankScreen();
  ScreenRenderer renderer;
  TerminalModel terminal;
  terminal.play(renderer.render(image));

  put(image, 10, 40, "\x01", 0x1E);
  std::string bytes = renderer.render(image);
  EXPECT_EQ(bytes, "\x1b[10;40H" + pc::colourSequence(0x1E, ColourDepth::Sixteen) + "☺");

  // Two changes close together go in one run; far apart, each gets its move.
  put(image, 3, 5, "A", 0x07);
  put(image, 3, 8, "B", 0x07);
  put(image, 3, 70, "C", 0x07);
  bytes = renderer.render(image);
  EXPECT_EQ(bytes, "\x1b[3;5H" + pc::colourSequence(0x07, ColourDepth::Sixteen) + "A  B\x1b[3;70HC");
}

TEST(ScreenRender, RandomChangesAlwaysLeaveTheTerminalShowingTheImage) {
  for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
    std::mt19937 random(7);
    ScreenImage image = blankScreen();
    ScreenRenderer renderer(depth);
    TerminalModel terminal;
    for (int frame = 0; frame < 200; ++frame) {
      int changes = static_cast<int>(random() % 40);
      for (int k = 0; k < changes; ++k) image.cells[random() % 2000] = static_cast<uint16_t>(random() & 0xFFFF);
      image.cursorVisible = random() % 3 != 0;
      image.cursorRow = static_cast<int>(random() % 25) + 1;
      image.cursorColumn = static_cast<int>(random() % 80) + 1;
      image.cursorStart = static_cast<int>(random() % 8);
      image.cursorEnd = static_cast<int>(random() % 8);
      if (frame % 50 == 49) renderer.invalidate();
      terminal.play(renderer.render(image));
      expectShows(terminal, image, depth);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ScreenRender, AScreenPlacedInsideALargerTerminalIsDrawnAtItsOrigin) {
  std::mt19937 random(11);
  ScreenImage image = blankScreen();
  put(image, 1, 1, "corner", 0x1E);
  image.cursorVisible = true;
  image.cursorRow = 1;
  image.cursorColumn = 1;
  ScreenRenderer renderer;
  renderer.render(image);  // at the top-left first
  renderer.setOrigin(3, 35);
  TerminalModel terminal;  // its row and column checks catch a cell drawn outside the screen
  terminal.originRow = 3;
  terminal.originColumn = 35;
  for (int frame = 0; frame < 50; ++frame) {
    terminal.play(renderer.render(image));
    expectShows(terminal, image, ColourDepth::Sixteen);
    if (HasFatalFailure()) return;
    for (int k = 0; k < 10; ++k) image.cells[random() % 2000] = static_cast<uint16_t>(random() & 0xFFFF);
    image.cursorRow = static_cast<int>(random() % 25) + 1;
    image.cursorColumn = static_cast<int>(random() % 80) + 1;
  }
  EXPECT_EQ(terminal.clears, 1) << "a new origin draws everything once";
}

TEST(ScreenRender, InvalidateRedrawsEverything) {
  ScreenImage image = blankScreen();
  ScreenRenderer renderer;
  size_t first = renderer.render(image).size();
  renderer.invalidate();
  TerminalModel terminal;
  terminal.cells.assign(2000, {U'x', "junk"});
  std::string again = renderer.render(image);
  EXPECT_EQ(again.size(), first);
  terminal.play(again);
  expectShows(terminal, image, ColourDepth::Sixteen);
}

TEST(ScreenRender, ColoursUseThePaletteNumbersWithBoldForBrightOnEightColours) {
  struct Case {
    uint8_t attribute;
    const char* sixteen;
    const char* eight;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},   {0x00, "\x1b[0;30;40m", "\x1b[0;30;40m"},
      {0x1E, "\x1b[0;93;44m", "\x1b[0;1;33;44m"}, {0x70, "\x1b[0;30;47m", "\x1b[0;30;47m"},
      {0x4F, "\x1b[0;97;41m", "\x1b[0;1;37;41m"}, {0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m"},
      {0x63, "\x1b[0;36;43m", "\x1b[0;36;43m"},   {0x9C, "\x1b[0;91;44;5m", "\x1b[0;1;31;44;5m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::colourSequence(c.attribute, ColourDepth::Sixteen), c.sixteen) << int(c.attribute);
    EXPECT_EQ(pc::colourSequence(c.attribute, ColourDepth::Eight), c.eight) << int(c.attribute);
  }
}

TEST(ScreenRender, CursorShapeFollowsItsScanLines) {
  struct Case {
    int start, end, style;
  };
  for (Case c : {Case{6, 7, 3}, Case{7, 7, 3}, Case{0, 7, 1}, Case{4, 7, 1}, Case{5, 7, 3}, Case{7, 2, 1}})
    EXPECT_EQ(pc::cursorStyle(c.start, c.end), c.style) << c.start << "-" << c.end;
}

TEST(ScreenRender, CursorIsHiddenWhileCellsAreDrawnAndMovedOnlyWhenNeeded) {
  ScreenImage image = blankScreen();
  image.cursorVisible = true;
  image.cursorRow = 5;
  image.cursorColumn = 10;
  ScreenRenderer renderer;
  renderer.render(image);

  image.cursorColumn = 11;
  EXPECT_EQ(renderer.render(image), "\x1b[5;11H");

  put(image, 1, 1, "X", 0x07);
  std::string bytes = renderer.render(image);
  const std::string shown = "\x1b[5;11H\x1b[?25h";
  EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
  EXPECT_EQ(bytes.substr(bytes.size() - shown.size()), shown);

  image.cursorStart = 0;
  EXPECT_EQ(renderer.render(image), "\x1b[1 q");
  image.cursorVisible = false;
  EXPECT_EQ(renderer.render(image), "\x1b[?25l");
}

TEST(ScreenRender, TooSmallNoticeNamesBothSizesAndFitsTheWidth) {
  std::string notice = pc::tooSmallNotice(40, 12);
  EXPECT_NE(notice.find("80 × 25"), std::string::npos);
  EXPECT_NE(notice.find("40 × 12"), std::string::npos);
  // Every line starts with its own move to the next row and holds at most
  // 40 characters.
  int lines = 0;
  for (size_t at = notice.find("H", notice.find("\x1b[1H")); at != std::string::npos;) {
    size_t next = notice.find("\x1b[", at);
    std::string line = notice.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    size_t characters = 0;
    for (char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(characters, 40u) << line;
    ++lines;
    if (next == std::string::npos) break;
    EXPECT_EQ(notice.substr(next, 2 + std::to_string(lines + 1).size() + 1), "\x1b[" + std::to_string(lines + 1) + "H");
    at = notice.find("H", next);
  }
  EXPECT_GE(lines, 2);
  EXPECT_NE(pc::tooSmallNotice(60, 20).find("60 × 20"), std::string::npos) << "a size is never broken";

  std::string narrow = pc::tooSmallNotice(8, 2);
  EXPECT_EQ(narrow.find("\x1b[3H"), std::string::npos) << "no line beyond the terminal's rows";
}

}  // namespace
