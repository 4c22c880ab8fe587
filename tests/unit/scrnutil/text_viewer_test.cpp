// The text viewer: the box, the shown lines, the indicator, every key of the
// keyboard mode, the automatic modes with their pause, and the file viewer.
#include <gtest/gtest.h>

#include "list_window_fixture.h"
#include "platform/hardware/clock.h"

using namespace lxorb;

namespace {

constexpr int16_t kTop = 2, kLeft = 4, kWidth = 20;
constexpr int16_t kText = colour::kYellow, kFrame = colour::kBrightWhite, kBack = colour::kBlue;
constexpr int kRight = kLeft + kWidth + 3;    // 27
constexpr int kSeparatorColumn = kRight - 2;  // 25
constexpr int kIndicatorColumn = kRight - 1;  // 26
constexpr int kTextAttribute = ColourAttribute(kText, kBack);
constexpr int16_t kKeyboardMode = 0, kWaitAtEnd = 1, kLeaveAtEnd = 2;

class TextViewerTest : public ListWindowTest {
 protected:
  int16_t view(const TextList& lines, int16_t count, int16_t height, int16_t mode = kKeyboardMode,
               int16_t style = box::kDoubleEdges, const Text& title = "") {
    ViewTextLines(kTop, kLeft, kText, kFrame, kBack, style, count, height, kWidth, lines, title, mode);
    return height;
  }
  std::string shownLine(int windowRow) const { return textAt(kTop + windowRow, kLeft + 1, kWidth); }
  // Checks that window rows 1 to height show the lines from `first` on.
  void expectPageFrom(int first, int height) const {
    for (int k = 1; k <= height; ++k)
      EXPECT_EQ(shownLine(k), text::field("Line " + std::to_string(first + k - 1), kWidth)) << "row " << k;
  }
  double seconds() const { return machine->clock().seconds(); }
};

struct KeyCase {
  const char* name;
  int16_t count, height;
  std::vector<pc::Key> keys;
  int16_t shownHeight, first, indicatorRow;
  int glyph, chimes;
};

TEST_F(TextViewerTest, KeysMoveTheWindowAndTheIndicator) {
  const pc::Key down = extended(key::kDown), up = extended(key::kUp), home = extended(key::kHome),
                end = extended(key::kEnd), pgUp = extended(key::kPgUp), pgDn = extended(key::kPgDn);
  const std::vector<pc::Key> allMoves = {down, up, home, end, pgUp, pgDn};
  const KeyCase cases[] = {
      {"start", 30, 10, {}, 10, 1, 1, kDownGlyph, 0},
      {"one line further", 30, 10, {down}, 10, 2, 1, kUpDownGlyph, 0},
      {"three lines further", 30, 10, {down, down, down}, 10, 4, 2, kUpDownGlyph, 0},
      {"end", 30, 10, {end}, 10, 21, 10, kUpGlyph, 0},
      {"down and end at the end chime", 30, 10, {end, down, end}, 10, 21, 10, kUpGlyph, 2},
      {"one back from the end", 30, 10, {end, up}, 10, 20, 10, kUpDownGlyph, 0},
      {"page down", 30, 10, {pgDn}, 10, 11, 6, kUpDownGlyph, 0},
      {"two pages down reach the end exactly", 30, 10, {pgDn, pgDn}, 10, 21, 10, kUpGlyph, 0},
      {"page down from 15 is cut with a chime", 30, 10, {end, up, up, up, up, up, up, pgDn}, 10, 21, 10, kUpGlyph, 1},
      {"up, home and page up at the start chime", 30, 10, {up, home, pgUp}, 10, 1, 1, kDownGlyph, 3},
      {"home after end", 30, 10, {end, home}, 10, 1, 1, kDownGlyph, 0},
      {"page up cut at the start", 30, 10, {pgDn, down, pgUp}, 10, 2, 1, kUpDownGlyph, 0},
      {"page up beyond the start", 30, 10, {down, down, pgUp}, 10, 1, 1, kDownGlyph, 1},
      {"ordinary and other extended keys chime",
       30,
       10,
       {ordinary('\r'), ordinary('a'), ordinary(' '), extended(key::kF1), extended(key::kLeft)},
       10,
       1,
       1,
       kDownGlyph,
       5},
      {"eleven lines in ten: start", 11, 10, {}, 10, 1, 1, kDownGlyph, 0},
      {"eleven lines in ten: one further shows the end", 11, 10, {down}, 10, 2, 10, kUpGlyph, 0},
      {"one line: every move chimes", 1, 10, allMoves, 1, 1, 1, kBulletGlyph, 6},
      {"a list that fills the window: every move chimes", 5, 5, allMoves, 5, 1, 1, kDownGlyph, 6},
      {"ten lines in a window of 25", 10, 25, {end}, 10, 1, 1, kDownGlyph, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    const TextList lines = numbered(c.count);
    type(c.keys);
    type({ordinary(27)});
    EXPECT_EQ(view(lines, c.count, c.height), c.shownHeight);
    expectPageFrom(c.first, c.shownHeight);
    IndicatorCell cell = indicator(kTop, kIndicatorColumn, c.shownHeight);
    EXPECT_EQ(cell.glyphsShown, 1);
    EXPECT_EQ(cell.row, c.indicatorRow);
    EXPECT_EQ(cell.glyph, c.glyph);
    EXPECT_EQ(attributeAt(kTop + cell.row, kIndicatorColumn), kTextAttribute);
    EXPECT_EQ(headless->characterAt(kTop + c.shownHeight + 1, kLeft), 212);  // bottom border under the last row
    EXPECT_EQ(chimes(), c.chimes);
    EXPECT_TRUE(headless->scriptDone());
  }
}

TEST_F(TextViewerTest, LinesAreCutOrPaddedToTheWidthAndScrollingKeepsTheFrame) {
  TextList lines = numbered(12);
  lines[2] = std::string(30, 'x');
  lines[3] = "";
  lines[11] = "Line 11 is longer than the window";
  type({extended(key::kDown), extended(key::kDown), ordinary(27)});
  view(lines, 12, 10, kKeyboardMode, box::kDoubleEdges, "[Notes]");
  const int bottom = kTop + 11;
  EXPECT_EQ(shownLine(1), std::string(20, ' '));  // line 3
  EXPECT_EQ(shownLine(9), "Line 11 is longer th");
  EXPECT_EQ(shownLine(10), text::field("Line 12", kWidth));
  EXPECT_EQ(textAt(kTop, kLeft + 3, 7), "[Notes]");
  EXPECT_EQ(headless->characterAt(kTop, kSeparatorColumn), 209);
  EXPECT_EQ(headless->characterAt(bottom, kSeparatorColumn), 207);
  for (int row = kTop + 1; row < bottom; ++row) {
    EXPECT_EQ(headless->characterAt(row, kLeft), 179) << row;
    EXPECT_EQ(headless->characterAt(row, kSeparatorColumn), 179) << row;
    EXPECT_EQ(headless->characterAt(row, kRight), 179) << row;
    EXPECT_EQ(attributeAt(row, kLeft + 1), kTextAttribute) << row;
    EXPECT_EQ(attributeAt(row, kLeft + kWidth), kTextAttribute) << row;
  }
  EXPECT_EQ(chimes(), 0);
}

TEST_F(TextViewerTest, AutomaticModeLeavesByItselfAtTheEndAndIgnoresEsc) {
  struct AutoCase {
    int16_t count;
    int first;
    double least, most;  // seconds taken
  };
  // One second per line step (and a tick for the key read after it), one
  // more before the end is seen, the chime, then two seconds.
  const AutoCase cases[] = {{5, 1, 3.0, 3.4}, {15, 6, 8.0, 8.9}};
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.count);
    start();
    const TextList lines = numbered(c.count);
    type({ordinary(27), ordinary(27)});
    const double begin = seconds();
    view(lines, c.count, 10, kLeaveAtEnd);
    const double taken = seconds() - begin;
    EXPECT_GE(taken, c.least);
    EXPECT_LE(taken, c.most);
    EXPECT_EQ(chimes(), 1);
    expectPageFrom(c.first, c.count < 10 ? c.count : 10);
    EXPECT_EQ(indicator(kTop, kIndicatorColumn, c.count < 10 ? c.count : 10).glyph,
              c.count < 10 ? kDownGlyph : kUpGlyph);
  }
}

TEST_F(TextViewerTest, AutomaticModeOneWaitsForAKeyAtTheEnd) {
  const TextList lines = numbered(3);
  headless->pause(100);
  type({ordinary('x')});
  const double begin = seconds();
  view(lines, 3, 10, kWaitAtEnd);
  EXPECT_GE(seconds() - begin, 100 * pc::Clock::kSecondsPerTick);
  EXPECT_TRUE(headless->scriptDone());
  EXPECT_EQ(chimes(), 1);

  start();
  headless->setIdleLimit(200);
  EXPECT_THROW(view(lines, 3, 10, kWaitAtEnd), pc::HeadlessTimeout);
}

TEST_F(TextViewerTest, SpaceBarPausesWithAFlashingIndicatorAndResumes) {
  // Keys are taken one per line step: the space bar is the third, so the
  // pause begins before the fourth step; the x typed while paused is ignored.
  const TextList lines = numbered(15);
  type({ordinary('a'), ordinary('b'), ordinary(' ')});
  headless->pause(150);
  type({ordinary('x'), ordinary(' ')});
  const double begin = seconds();
  view(lines, 15, 10, kLeaveAtEnd);
  EXPECT_GE(seconds() - begin, 150 * pc::Clock::kSecondsPerTick + 4.0);
  EXPECT_TRUE(headless->scriptDone());
  expectPageFrom(6, 10);

  // The glyph shown at the pause is printed over and over in the colours 1
  // to 15 in turn, one colour a pass; after the pause it is in the text
  // colour again.
  const std::string glyph(1, static_cast<char>(kUpDownGlyph));
  const auto& segments = headless->segments();
  size_t at = 0;
  while (at < segments.size() && !(segments[at].text == glyph && segments[at].attribute == ColourAttribute(1, kBack)))
    ++at;
  size_t flashes = 0;
  for (; at < segments.size() && segments[at].text == glyph; ++at, ++flashes)
    ASSERT_EQ(segments[at].attribute, ColourAttribute(static_cast<int16_t>(flashes % 15 + 1), kBack)) << flashes;
  EXPECT_GE(flashes, 16u);
  IndicatorCell cell = indicator(kTop, kIndicatorColumn, 10);
  EXPECT_EQ(cell.glyph, kUpGlyph);
  EXPECT_EQ(attributeAt(kTop + cell.row, kIndicatorColumn), kTextAttribute);
}

class TextFileViewerTest : public TextViewerTest {
 protected:
  int16_t viewFile(const Text& name, int16_t capacity, int16_t& height) {
    int16_t count = 99;
    const int16_t style = box::kDoubleEdges, mode = kKeyboardMode;
    ViewTextFile(name, capacity, kTop, kLeft, kText, kFrame, kBack, style, count, height, kWidth, "", mode);
    return count;
  }
};

TEST_F(TextFileViewerTest, FileThatDidNotFitEndsInARowOfAsterisks) {
  std::string content;
  for (int k = 1; k <= 100; ++k) content += "Line " + std::to_string(k) + "\r\n";
  drive.write("LONG.TXT", content);
  type({extended(key::kEnd), ordinary(27)});
  int16_t height = 10;
  EXPECT_EQ(viewFile("LONG.TXT", 50, height), -50);
  EXPECT_EQ(height, 10);
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(shownLine(k), text::field("Line " + std::to_string(40 + k), kWidth));
  EXPECT_EQ(shownLine(10), std::string(kWidth, '*'));
  EXPECT_EQ(indicator(kTop, kIndicatorColumn, 10).glyph, kUpGlyph);
}

TEST_F(TextFileViewerTest, FileThatFitsIsShownWhole) {
  drive.write("SHORT.TXT", "Line 1\r\nLine 2\r\nLine 3");
  type({ordinary(27)});
  int16_t height = 10;
  EXPECT_EQ(viewFile("SHORT.TXT", 50, height), 3);
  EXPECT_EQ(height, 3);
  expectPageFrom(1, 3);
  EXPECT_EQ(headless->characterAt(kTop + 4, kLeft), 212);
}

TEST_F(TextFileViewerTest, MissingFileOrACapacityOfOneShowsNothing) {
  drive.write("LONG.TXT", "a\r\nb\r\n");
  type({ordinary(27)});
  const std::string before = headless->screenText();
  int16_t height = 10;
  EXPECT_EQ(viewFile("NONE.TXT", 50, height), 0);
  EXPECT_EQ(viewFile("LONG.TXT", 1, height), -1);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(headless->screenText(), before);
  EXPECT_FALSE(headless->scriptDone());
}

}  // namespace
