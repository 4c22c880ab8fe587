// The boxed menu in bar mode and in hot-key mode, driven by scripted keys on
// the headless PC.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/guest/pc.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

pc::Key extended(int16_t scan) { return pc::Key{0, static_cast<uint8_t>(scan)}; }
pc::Key character(int code) { return pc::Key{static_cast<uint8_t>(code), 0}; }

const pc::Key kUp = extended(key::kUp), kDown = extended(key::kDown), kEnter = character(key::kEnter),
              kEsc = character(key::kEsc);

constexpr int16_t kBarMode = 0, kHotKeyMode = 1;

class MenuTest : public PcTest {
 protected:
  static constexpr int16_t kTop = 5, kLeft = 10;
  static constexpr int16_t kItem = colour::kYellow, kBox = colour::kBrightWhite, kBack = colour::kBlue;
  const uint8_t itemAttribute = ColourAttribute(kItem, kBack);

  int16_t menu(int16_t mode, const TextList& items, std::vector<pc::Key> keys, int16_t choice = 0,
               int16_t style = box::kDouble, const Text& hotKeys = "YN") {
    for (pc::Key k : keys) headless->type(k);
    const auto count = static_cast<int16_t>(items.size() - 1);
    ShowMenu(kTop, kLeft, style, mode, kItem, kBox, kBack, count, items, hotKeys, choice);
    return choice;
  }
  int characterAt(int row, int column) const { return machine->console().characterAt(row, column); }
  Text cells(int row, int from, int count) const { return screenRow(row).substr(from - 1, count); }
};

const TextList kThreeItems = {"", "Open", "Delete", "Print"};

TEST_F(MenuTest, BarModeSizesTheBoxToTheLongestItemAndHighlightsTheFirst) {
  pc::console::setColours(colour::kCyan, colour::kBlack);
  pc::console::locate(20, 7);
  EXPECT_EQ(menu(kBarMode, kThreeItems, {kEnter}, 3), 1);

  EXPECT_EQ(characterAt(5, 10), 201);
  EXPECT_EQ(characterAt(5, 21), 187);
  EXPECT_EQ(characterAt(9, 10), 200);
  EXPECT_EQ(characterAt(9, 21), 188);
  EXPECT_EQ(cells(6, 11, 10), "  Open    ");
  EXPECT_EQ(cells(7, 11, 10), "  Delete  ");
  EXPECT_EQ(cells(8, 11, 10), "  Print   ");
  for (int c = 11; c <= 20; ++c) {
    EXPECT_EQ(attributeAt(6, c), kHighlightAttribute) << "column " << c;
    EXPECT_EQ(attributeAt(7, c), itemAttribute) << "column " << c;
  }
  EXPECT_EQ(attributeAt(5, 10), ColourAttribute(kBox, kBack));
  // Bar mode leaves the console alone.
  EXPECT_EQ(machine->console().foreground(), colour::kCyan);
  EXPECT_EQ(machine->console().row(), 20);
  EXPECT_EQ(machine->console().column(), 7);
  EXPECT_EQ(chimes(), 0);
}

TEST_F(MenuTest, AHeadingIsCentredAboveASeparatorAndPushesTheItemsDown) {
  menu(kBarMode, {"Files", "Open", "Delete", "Print"}, {kEnter});
  EXPECT_EQ(cells(6, 13, 7), " Files ");  // centre column 16
  EXPECT_EQ(attributeAt(6, 14), itemAttribute);
  EXPECT_EQ(characterAt(7, 10), 204);
  EXPECT_EQ(cells(7, 11, 10), Text(10, '\xCD'));
  EXPECT_EQ(characterAt(7, 21), 185);
  EXPECT_EQ(cells(8, 11, 10), "  Open    ");
  EXPECT_EQ(attributeAt(8, 11), kHighlightAttribute);
  EXPECT_EQ(cells(10, 11, 10), "  Print   ");
  EXPECT_EQ(characterAt(11, 10), 200);
}

TEST_F(MenuTest, TheSeparatorJoinsTheSidesOfEachBoxStyle) {
  struct Case {
    int16_t style;
    int leftJunction, rightJunction;
  };
  for (const Case& c : {Case{1, 204, 185}, Case{2, 198, 181}, Case{3, 204, 185}, Case{4, 198, 181}, Case{5, 204, 185},
                        Case{8, 198, 181}}) {
    start();
    menu(kBarMode, {"Files", "Open"}, {kEnter}, 0, c.style);
    EXPECT_EQ(characterAt(7, 10), c.leftJunction) << "style " << c.style;
    EXPECT_EQ(characterAt(7, 20), c.rightJunction) << "style " << c.style;
  }
}

TEST_F(MenuTest, BarModeKeys) {
  struct Case {
    const char* what;
    std::vector<pc::Key> keys;
    int16_t choiceIn, choice;
    int chimes;
    int16_t highlighted;  // the item under the bar at the end
  };
  const std::vector<Case> cases = {
      {"Enter chooses", {kEnter}, 0, 1, 0, 1},
      {"Down", {kDown, kEnter}, 0, 2, 0, 2},
      {"Up from the first goes to the last", {kUp, kEnter}, 0, 3, 0, 3},
      {"Down from the last goes to the first", {kDown, kDown, kDown, kEnter}, 0, 1, 0, 1},
      {"capital P moves down", {character('P'), kEnter}, 0, 2, 0, 2},
      {"capital H moves up", {character('H'), kEnter}, 0, 3, 0, 3},
      {"other keys chime", {extended(key::kLeft), character('x'), extended(key::kPgDn), kEnter}, 0, 1, 3, 1},
      {"Esc cancels when allowed", {kDown, kEsc}, -1, 0, 0, 2},
      {"Esc chimes otherwise", {kEsc, kDown, kEnter}, 0, 2, 1, 2},
      {"only -1 allows cancelling", {kEsc, kEnter}, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    start();
    EXPECT_EQ(menu(kBarMode, kThreeItems, c.keys, c.choiceIn), c.choice) << c.what;
    EXPECT_EQ(chimes(), c.chimes) << c.what;
    EXPECT_TRUE(headless->scriptDone()) << c.what;
    for (int16_t item = 1; item <= 3; ++item)
      EXPECT_EQ(attributeAt(kTop + item, kLeft + 1) == kHighlightAttribute, item == c.highlighted)
          << c.what << ", item " << item;
  }
}

TEST_F(MenuTest, HotKeyModeListsTheItemsAndAsksTheLastOneAtTheFoot) {
  struct Case {
    TextList items;
    int firstItemRow, questionRow, bottomRow;
  };
  for (const Case& c :
       {Case{{"", "Save", "Quit", "Sure?"}, 6, 9, 10}, Case{{"Exit", "Save", "Quit", "Sure?"}, 8, 11, 12}}) {
    start();
    EXPECT_EQ(menu(kHotKeyMode, c.items, {character('y')}), 1);
    // Width 12 (the question + 7), so the box runs from column 10 to 24, centre 17.
    EXPECT_EQ(characterAt(kTop, 24), 187);
    EXPECT_EQ(characterAt(c.bottomRow, 24), 188);
    EXPECT_EQ(cells(c.firstItemRow, 11, 6), "  Save");
    EXPECT_EQ(cells(c.firstItemRow + 1, 11, 6), "  Quit");
    EXPECT_EQ(attributeAt(c.firstItemRow, 13), itemAttribute);
    EXPECT_EQ(characterAt(c.questionRow - 1, 10), 204);
    EXPECT_EQ(cells(c.questionRow, 11, 13), " Sure? [y]   ");
    EXPECT_EQ(machine->console().foreground(), kItem);
    EXPECT_FALSE(machine->console().cursorVisible());
  }
}

TEST_F(MenuTest, HotKeyAnswersChooseByTheirPlaceWhateverTheirCase) {
  struct Case {
    std::vector<pc::Key> keys;
    int16_t choiceIn, choice;
    int chimes;
  };
  const TextList items = {"", "Save", "Sure?"};
  for (const Case& c : {Case{{character('y')}, 0, 1, 0}, Case{{character('Y')}, 0, 1, 0},
                        Case{{character('n')}, 0, 2, 0}, Case{{character('x'), character('N')}, 0, 2, 1},
                        // The key prompt refuses Esc, so hot-key mode cannot be cancelled.
                        Case{{kEsc, character('n')}, -1, 2, 1}}) {
    start();
    EXPECT_EQ(menu(kHotKeyMode, items, c.keys, c.choiceIn), c.choice);
    EXPECT_EQ(chimes(), c.chimes);
  }
}

TEST_F(MenuTest, AnItemCountBeyondTheItemsIsRefused) {
  int16_t choice = 0;
  for (int16_t count : {int16_t(4), int16_t(-1)})
    EXPECT_THROW(ShowMenu(kTop, kLeft, box::kDouble, kBarMode, kItem, kBox, kBack, count, kThreeItems, "", choice),
                 lxorb::ErrorStop);
}

}  // namespace
