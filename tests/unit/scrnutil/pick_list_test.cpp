// The pick list: the box, the bar, marks, the indicator and every key.
#include <gtest/gtest.h>

#include "list_window_fixture.h"
#include "platform/common/error_stop.h"

using namespace lxorb;

namespace {

constexpr int16_t kTop = 3, kLeft = 5, kWidth = 10;
constexpr int16_t kText = colour::kYellow, kFrame = colour::kBrightWhite, kBack = colour::kBlue;
constexpr int kRight = kLeft + kWidth + 5;    // 20
constexpr int kSeparatorColumn = kRight - 2;  // 18
constexpr int kIndicatorColumn = kRight - 1;  // 19
constexpr int kRowAttribute = ColourAttribute(kText, kBack);
constexpr int kFrameAttribute = ColourAttribute(kFrame, kBack);

class PickListTest : public ListWindowTest {
 protected:
  struct Result {
    int16_t choice = -7;
    int16_t height = 0;
    Text marks;
  };

  Result pick(const TextList& items, int16_t count, int16_t height, Text marks = "", int16_t style = box::kDouble,
              const Text& title = "") {
    Result result;
    result.height = height;
    result.marks = std::move(marks);
    PickFromList(kTop, kLeft, kText, kFrame, kBack, style, count, result.height, kWidth, items, title, result.choice,
                 result.marks);
    return result;
  }

  // The item row in the window: mark, item padded to the width, closing mark.
  std::string itemRow(int windowRow) const { return textAt(kTop + windowRow, kLeft + 1, kWidth + 2); }
  static std::string plainRow(const std::string& item) { return " " + text::field(item, kWidth) + " "; }
  static std::string markedRow(const std::string& item) { return ">" + text::field(item, kWidth) + "<"; }
};

struct KeyCase {
  const char* name;
  std::vector<pc::Key> keys;
  int16_t current, first, barRow, indicatorRow;
  int glyph, chimes;
};

TEST_F(PickListTest, KeysMoveTheBarAndTheWindowOverTwentyItemsInAWindowOfFive) {
  const pc::Key down = extended(key::kDown), up = extended(key::kUp), home = extended(key::kHome),
                end = extended(key::kEnd), pgUp = extended(key::kPgUp), pgDn = extended(key::kPgDn);
  const KeyCase cases[] = {
      {"start", {}, 1, 1, 1, 1, kDownGlyph, 0},
      {"down five times scrolls once", {down, down, down, down, down}, 6, 2, 5, 2, kUpDownGlyph, 0},
      {"end", {end}, 20, 16, 5, 5, kUpGlyph, 0},
      {"down on the last item chimes", {end, down}, 20, 16, 5, 5, kUpGlyph, 1},
      {"end on the last item chimes", {end, end}, 20, 16, 5, 5, kUpGlyph, 1},
      {"page down from bar row 3", {down, down, pgDn}, 8, 6, 3, 2, kUpDownGlyph, 0},
      {"page down cut at the end", {end, up, up, pgDn}, 18, 16, 3, 5, kUpDownGlyph, 1},
      {"page up cut at the start",
       {down, down, down, down, down, down, down, up, up, up, pgUp},
       2,
       1,
       2,
       1,
       kUpDownGlyph,
       1},
      {"up, home and page up at the start chime", {up, home, pgUp}, 1, 1, 1, 1, kDownGlyph, 3},
      {"home after end", {end, home}, 1, 1, 1, 1, kDownGlyph, 0},
      {"up past the window's top scrolls back",
       {down, down, down, down, down, up, up, up, up, up},
       1,
       1,
       1,
       1,
       kDownGlyph,
       0},
      {"page down after a scroll", {down, down, down, down, down, pgDn}, 11, 7, 5, 3, kUpDownGlyph, 0},
      {"page down lands exactly on the last page", {pgDn, pgDn, pgDn}, 16, 16, 1, 4, kUpDownGlyph, 0},
      {"page down on the last page chimes", {pgDn, pgDn, pgDn, pgDn}, 16, 16, 1, 4, kUpDownGlyph, 1},
      {"page up lands exactly on the first page", {pgDn, pgUp}, 1, 1, 1, 1, kDownGlyph, 0},
      {"ordinary and other extended keys chime",
       {ordinary(27), ordinary('a'), ordinary(' '), extended(key::kF1), extended(key::kLeft)},
       1,
       1,
       1,
       1,
       kDownGlyph,
       5},
  };
  const TextList items = numbered(20, "Item ");
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    type(c.keys);
    type({ordinary('\r')});
    Result result = pick(items, 20, 5);
    EXPECT_EQ(result.choice, c.current);
    EXPECT_EQ(result.height, 5);
    EXPECT_EQ(result.marks, "00000000000000000000");
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(itemRow(k), plainRow("Item " + std::to_string(c.first + k - 1))) << "row " << k;
      EXPECT_EQ(attributeAt(kTop + k, kLeft + 1), k == c.barRow ? kHighlightAttribute : kRowAttribute) << "row " << k;
      EXPECT_EQ(attributeAt(kTop + k, kLeft + kWidth + 2), k == c.barRow ? kHighlightAttribute : kRowAttribute);
    }
    IndicatorCell cell = indicator(kTop, kIndicatorColumn, 5);
    EXPECT_EQ(cell.glyphsShown, 1);
    EXPECT_EQ(cell.row, c.indicatorRow);
    EXPECT_EQ(cell.glyph, c.glyph);
    EXPECT_EQ(attributeAt(kTop + cell.row, kIndicatorColumn), kFrameAttribute);
    EXPECT_EQ(chimes(), c.chimes);
    EXPECT_TRUE(headless->scriptDone());
  }
}

TEST_F(PickListTest, DrawsTheBoxWithItsTitleAndTheSeparatorJoinedIntoTheFrame) {
  type({ordinary('\r')});
  const TextList items = numbered(8, "Item ");
  pick(items, 8, 4, "", box::kDouble, "[Files]");
  const int bottom = kTop + 4 + 1;
  EXPECT_EQ(headless->characterAt(kTop, kLeft), 201);
  EXPECT_EQ(headless->characterAt(kTop, kRight), 187);
  EXPECT_EQ(headless->characterAt(bottom, kLeft), 200);
  EXPECT_EQ(headless->characterAt(bottom, kRight), 188);
  EXPECT_EQ(textAt(kTop, kLeft + 3, 7), "[Files]");
  EXPECT_EQ(headless->characterAt(kTop, kSeparatorColumn), 203);
  EXPECT_EQ(headless->characterAt(bottom, kSeparatorColumn), 202);
  for (int row = kTop + 1; row < bottom; ++row) {
    EXPECT_EQ(headless->characterAt(row, kSeparatorColumn), 186);
    EXPECT_EQ(attributeAt(row, kSeparatorColumn), kFrameAttribute);
    EXPECT_EQ(headless->characterAt(row, kRight), 186);
  }
  EXPECT_EQ(itemRow(2), plainRow("Item 2"));
  EXPECT_EQ(attributeAt(kTop + 2, kLeft + 1), kRowAttribute);
}

TEST_F(PickListTest, SeparatorMatchesTheBoxStyle) {
  struct StyleCase {
    int16_t style;
    uint8_t first, line, second;
  };
  // Styles without a frame give no separator line: two cells of code 0.
  const StyleCase cases[] = {{1, 203, 186, 202}, {2, 209, 179, 207}, {3, 210, 186, 208},
                             {4, 194, 179, 193}, {5, 203, 186, 202}, {6, 209, 179, 207},
                             {7, 210, 186, 208}, {8, 194, 179, 193}, {0, 0, ' ', 0}};
  const TextList items = numbered(3, "Item ");
  for (const StyleCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    start();
    type({ordinary('\r')});
    pick(items, 3, 3, "", c.style);
    EXPECT_EQ(headless->characterAt(kTop, kSeparatorColumn), c.first);
    for (int row = kTop + 1; row <= kTop + 3; ++row) EXPECT_EQ(headless->characterAt(row, kSeparatorColumn), c.line);
    EXPECT_EQ(headless->characterAt(kTop + 4, kSeparatorColumn), c.second);
  }
}

TEST_F(PickListTest, WindowTallerThanTheListIsCutToIt) {
  type({extended(key::kEnd), ordinary('\r')});
  const TextList items = numbered(3, "Item ");
  Result result = pick(items, 3, 10);
  EXPECT_EQ(result.height, 3);
  EXPECT_EQ(result.choice, 3);
  EXPECT_EQ(headless->characterAt(kTop + 4, kLeft), 200);  // bottom border right under item 3
  EXPECT_EQ(headless->characterAt(kTop + 5, kLeft), ' ');
  IndicatorCell cell = indicator(kTop, kIndicatorColumn, 3);
  EXPECT_EQ(cell.row, 3);
  EXPECT_EQ(cell.glyph, kUpGlyph);
  EXPECT_EQ(attributeAt(kTop + 3, kLeft + 1), kHighlightAttribute);
}

TEST_F(PickListTest, OneItemShowsTheBulletAndEveryMoveChimes) {
  type({extended(key::kDown), extended(key::kUp), extended(key::kHome), extended(key::kEnd), extended(key::kPgUp),
        extended(key::kPgDn), ordinary('\r')});
  const TextList items = numbered(1, "Item ");
  Result result = pick(items, 1, 5);
  EXPECT_EQ(result.choice, 1);
  EXPECT_EQ(result.height, 1);
  EXPECT_EQ(chimes(), 6);
  IndicatorCell cell = indicator(kTop, kIndicatorColumn, 1);
  EXPECT_EQ(cell.row, 1);
  EXPECT_EQ(cell.glyph, kBulletGlyph);
  EXPECT_EQ(itemRow(1), plainRow("Item 1"));
  EXPECT_EQ(attributeAt(kTop + 1, kLeft + 1), kHighlightAttribute);
}

TEST_F(PickListTest, SpaceTogglesMarksOnlyWhenMarkingIsAllowed) {
  const pc::Key down = extended(key::kDown), space = ordinary(' ');
  struct MarkCase {
    const char* marksIn;
    std::vector<pc::Key> keys;
    const char* marksOut;
    int chimes;
  };
  const MarkCase cases[] = {
      {"y", {down, down, space}, "00100", 0},
      {"Y", {down, down, space, space}, "00000", 0},
      {"Y", {space, down, down, space}, "10100", 0},
      {"YY", {down, down, space}, "00000", 1},
      {"", {space}, "00000", 1},
      {"N", {space}, "00000", 1},
  };
  const TextList items = numbered(5, "Item ");
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(std::string("marks \"") + c.marksIn + "\" -> " + c.marksOut);
    start();
    type(c.keys);
    type({ordinary('\r')});
    Result result = pick(items, 5, 5, c.marksIn);
    EXPECT_EQ(result.marks, c.marksOut);
    EXPECT_EQ(chimes(), c.chimes);
    for (int k = 1; k <= 5; ++k) {
      const std::string item = "Item " + std::to_string(k);
      EXPECT_EQ(itemRow(k), c.marksOut[k - 1] == '1' ? markedRow(item) : plainRow(item)) << "row " << k;
    }
  }
}

TEST_F(PickListTest, ItemsBeyondTheCallersListAreAnErrorStop) {
  type({ordinary('\r')});
  const TextList items = numbered(3, "Item ");
  EXPECT_THROW(pick(items, 5, 5), lxorb::ErrorStop);
}

}  // namespace
