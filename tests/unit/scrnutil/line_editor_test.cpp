// The one-line editor, driven by scripted keys on the headless PC.
#include <gtest/gtest.h>

#include "cursor_recording.h"
#include "platform/guest/pc.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

pc::Key extended(int16_t scan) { return pc::Key{0, static_cast<uint8_t>(scan)}; }
pc::Key character(int code) { return pc::Key{static_cast<uint8_t>(code), 0}; }

const pc::Key kLeft = extended(key::kLeft), kRight = extended(key::kRight), kIns = extended(key::kIns),
              kDel = extended(key::kDel), kHome = extended(key::kHome), kEnd = extended(key::kEnd),
              kWordLeft = extended(key::kCtrlLeft), kWordRight = extended(key::kCtrlRight), kEsc = character(key::kEsc),
              kBackspace = character(key::kBackspace), kEnter = character(key::kEnter), kCtrlD = character(key::kCtrlD),
              kCtrlT = character(key::kCtrlT);

// Some typed characters or one key.
struct Stroke {
  Stroke(const char* typed) {
    for (const char* c = typed; *c; ++c) keys.push_back(character(static_cast<unsigned char>(*c)));
  }
  Stroke(pc::Key key) : keys{key} {}
  std::vector<pc::Key> keys;
};

class EditLineTest : public CursorRecordingTest {
 protected:
  static constexpr int16_t kRow = 3;
  static constexpr int16_t kForeground = colour::kBrightWhite, kBackground = colour::kRed;

  // Types the strokes and Enter; returns the edited text.
  Text edit(const std::vector<Stroke>& strokes, int16_t width, Text text = "", int16_t column = 10,
            const Text& label = "") {
    for (const Stroke& stroke : strokes)
      for (pc::Key k : stroke.keys) headless->type(k);
    headless->type(kEnter);
    EditLine(kRow, column, width, kForeground, kBackground, label, text);
    return text;
  }
  Text cells(int from, int count) const { return screenRow(kRow).substr(from - 1, count); }
  int cursorColumn() const { return machine->console().column(); }
};

TEST_F(EditLineTest, DrawsTheLabelTheMarkersAndTheFieldInTheGivenColours) {
  pc::console::locate(kRow, 1);
  pc::console::print(Text(30, '#'));
  typeAfterWait(kEnter);
  int16_t column = 5, width = 10;
  Text text = "ignored in new-text mode";
  EditLine(kRow, column, width, kForeground, kBackground, "Name", text);

  EXPECT_EQ(text, "");
  EXPECT_EQ(cells(1, 24), "####Name#\x10          \x11###");
  EXPECT_EQ(attributeAt(kRow, 5), ColourAttribute(kForeground, kBackground));
  EXPECT_EQ(attributeAt(kRow, 15), ColourAttribute(kForeground, kBackground));
  EXPECT_EQ(attributeAt(kRow, 21), ColourAttribute(kForeground, kBackground));
  ASSERT_EQ(cursorNotes().size(), 1u);
  EXPECT_EQ(cursorNotes()[0], (CursorNote{true, 6, 7, kRow, 11}));
  EXPECT_FALSE(machine->console().cursorVisible());
  EXPECT_EQ(machine->console().cursorStart(), 6);
  EXPECT_EQ(machine->console().foreground(), kForeground);
  EXPECT_EQ(machine->console().background(), kBackground);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(width, 10);
}

TEST_F(EditLineTest, ColumnZeroCentresLabelAndFieldTogether) {
  struct Case {
    int16_t width;
    Text label;
    int16_t column, fieldStart;
  };
  for (const Case& c : {Case{20, "", 30, 30}, Case{11, "", 35, 35}, Case{10, "Name", 32, 38}, Case{-9, "Ab", 34, 38}}) {
    restart();
    int16_t column = 0, width = c.width;
    Text text;
    headless->type(kEnter);
    EditLine(kRow, column, width, kForeground, kBackground, c.label, text);
    EXPECT_EQ(column, c.column) << "width " << c.width << ", label " << c.label;
    EXPECT_EQ(width, c.width < 0 ? -c.width : c.width);
    const int end = c.fieldStart + width - 1;
    EXPECT_EQ(text::code(cells(c.fieldStart - 1, 1)[0]), 16) << "width " << c.width;
    EXPECT_EQ(text::code(cells(end + 1, 1)[0]), 17) << "width " << c.width;
  }
}

TEST_F(EditLineTest, KeysEditTheTextAndTheFieldAlwaysShowsIt) {
  struct Case {
    const char* what;
    Text initial;  // given to edit; none means new-text mode
    std::vector<Stroke> strokes;
    Text result;
    int chimes;
    int cursor;  // from the field's start, when Enter is pressed
  };
  const std::vector<Case> cases = {
      {"typing", "", {"hello"}, "hello", 0, 5},
      {"a full field refuses a character and Right", "", {"0123456789", "x", kRight}, "0123456789", 2, 10},
      {"insert into a full field chimes, overwrite replaces",
       "",
       {"0123456789", kLeft, kLeft, kLeft, "x", kIns, "x"},
       "0123456x89",
       1,
       8},
      {"overwrite never lengthens but at the end", "abcdef", {kHome, kIns, "XY", kEnd, "gh"}, "XYcdefgh", 0, 8},
      {"insert in the middle", "abd", {kLeft, "c"}, "abcd", 0, 3},
      {"Backspace deletes left of the cursor", "abcd", {kLeft, kLeft, kBackspace}, "acd", 0, 1},
      {"Del deletes under the cursor", "abcd", {kHome, kDel}, "bcd", 0, 0},
      {"Del after the last character chimes", "abcd", {kDel}, "abcd", 1, 4},
      {"Backspace at the field's start chimes", "abc", {kHome, kBackspace, kLeft}, "abc", 2, 0},
      {"Esc empties the field and editing goes on", "abc", {kLeft, kEsc}, "", 0, 0},
      {"Esc, then typing", "abc", {kEsc, "z"}, "z", 0, 1},
      {"blanks typed at the end are kept", "", {"ab  "}, "ab  ", 0, 4},
      {"Ctrl-D deletes to the end", "abcdef", {kLeft, kLeft, kCtrlD}, "abcd", 0, 4},
      {"Ctrl-T deletes the word and its blank", "abc def", {kHome, kCtrlT}, "def", 0, 0},
      {"Ctrl-T, then Ctrl-D", "abc def", {kHome, kCtrlT, kCtrlD}, "", 0, 0},
      {"Ctrl-T inside a word", "ab cd ef", {kHome, kRight, kCtrlT}, "acd ef", 0, 1},
      {"Ctrl-T without a blank after acts as Ctrl-D", "abc def", {kLeft, kLeft, kCtrlT}, "abc d", 0, 5},
      {"Ctrl-T after the last character chimes", "abc", {kCtrlT}, "abc", 1, 3},
      {"Ctrl-Left to the start of the word", "abc def", {kWordLeft}, "abc def", 0, 4},
      {"Ctrl-Left to the previous word", "abc def", {kWordLeft, kWordLeft}, "abc def", 0, 0},
      {"Ctrl-Left at the start chimes", "abc def", {kWordLeft, kWordLeft, kWordLeft}, "abc def", 1, 0},
      {"Ctrl-Right to the next word", "abc def", {kHome, kWordRight}, "abc def", 0, 4},
      {"Ctrl-Right to the end", "abc def", {kHome, kWordRight, kWordRight}, "abc def", 0, 7},
      {"Ctrl-Right at the end chimes", "abc def", {kHome, kWordRight, kWordRight, kWordRight}, "abc def", 1, 7},
      {"word moves stop next to the first blank they meet", "ab  cd", {kHome, kWordRight}, "ab  cd", 0, 3},
      {"Ctrl-Left back over two blanks", "ab  cd", {kWordLeft}, "ab  cd", 0, 4},
      {"Home and End", "abc", {kHome, "x", kEnd, "y"}, "xabcy", 0, 5},
      {"every move and delete on an empty field chimes",
       "",
       {kBackspace, kLeft, kRight, kHome, kEnd, kWordLeft, kWordRight, kCtrlT, kDel},
       "",
       9,
       0},
      {"control characters and function keys chime",
       "abc",
       {character(key::kTab), character(1), extended(key::kF1), extended(key::kUp)},
       "abc",
       4,
       3},
  };
  constexpr int16_t kWidth = 10, kStart = 10;
  for (const Case& c : cases) {
    restart();
    const Text result = edit(c.strokes, c.initial.empty() ? kWidth : -kWidth, c.initial);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(chimes(), c.chimes) << c.what;
    EXPECT_EQ(cursorColumn(), kStart + c.cursor) << c.what;
    EXPECT_EQ(cells(kStart - 1, kWidth + 2), "\x10" + text::field(c.result, kWidth) + "\x11") << c.what;
  }
}

TEST_F(EditLineTest, TheCursorIsAnUnderlineInInsertModeAndABlockInOverwriteMode) {
  typeAfterWait(character('a'));
  typeAfterWait(kIns);
  typeAfterWait(character('b'));
  typeAfterWait(kIns);
  typeAfterWait(kEnter);
  int16_t column = 10, width = 10;
  Text text;
  EditLine(kRow, column, width, kForeground, kBackground, "", text);
  EXPECT_EQ(text, "ab");
  const std::vector<CursorNote> expected = {{true, 6, 7, kRow, 10},
                                            {true, 6, 7, kRow, 11},
                                            {true, 1, 7, kRow, 11},
                                            {true, 1, 7, kRow, 12},
                                            {true, 6, 7, kRow, 12}};
  EXPECT_EQ(cursorNotes(), expected);
  EXPECT_FALSE(machine->console().cursorVisible());
  EXPECT_EQ(machine->console().cursorStart(), 6);
  EXPECT_EQ(machine->console().cursorEnd(), 7);
}

TEST_F(EditLineTest, AFieldEndingInTheLastColumnKeepsTheCursorThereAndDrawsNoClosingMarker) {
  const Text below = screenRow(kRow + 1);
  const Text result = edit({"0123456789", "x", kIns, "y", kRight}, 10, "", 71);
  EXPECT_EQ(result, "012345678y");
  EXPECT_EQ(chimes(), 2);
  EXPECT_EQ(cursorColumn(), 80);
  EXPECT_EQ(cells(70, 11),
            "\x10"
            "012345678y");
  EXPECT_EQ(screenRow(kRow + 1), below);

  restart();
  EXPECT_EQ(edit({}, -10, "abcdefghij", 71), "abcdefghij");
  EXPECT_EQ(cursorColumn(), 80);
}

TEST_F(EditLineTest, AGivenTextLongerThanTheFieldIsCutToIt) {
  int16_t column = 10, width = -5;
  Text text = "abcdefghijkl";
  headless->type(kEnter);
  EditLine(kRow, column, width, kForeground, kBackground, "", text);
  EXPECT_EQ(text, "abcde");
  EXPECT_EQ(width, 5);
  EXPECT_EQ(cells(9, 7),
            "\x10"
            "abcde\x11");
  EXPECT_EQ(cursorColumn(), 15);
}

}  // namespace
