// The console: colours, cursor, printing into video memory with wrap and
// scroll, and reading cells back.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/common/error_stop.h"
#include "platform/guest/pc.h"

namespace {

class ConsoleTest : public PcTest {};

TEST_F(ConsoleTest, PrintWritesInTheCurrentColoursAndMovesTheCursor) {
  pc::console::setColours(14, 1);
  pc::console::locate(3, 10);
  pc::console::print("abc", false);
  EXPECT_EQ(headless->textAt(3, 10, 3), "abc");
  EXPECT_EQ(headless->attributeAt(3, 12), 0x1E);
  EXPECT_EQ(pc::console::row(), 3);
  EXPECT_EQ(pc::console::column(), 13);
  pc::console::print("d", true);
  EXPECT_EQ(pc::console::row(), 4);
  EXPECT_EQ(pc::console::column(), 1);
  EXPECT_EQ(headless->transcript(), "abcd\n");

  pc::console::setColours(16 + 4, 9);
  pc::console::print("x", false);
  EXPECT_EQ(headless->attributeAt(4, 1), 0x80 | 0x14) << "foreground above 15 blinks, background cut to 0-7";
}

TEST_F(ConsoleTest, TheLastColumnWrapsOnlyWhenMoreFollows) {
  pc::console::locate(5, 1);
  pc::console::print(std::string(80, 'a'), false);
  EXPECT_EQ(pc::console::row(), 5);
  EXPECT_EQ(pc::console::column(), 80);
  pc::console::print("", true);
  EXPECT_EQ(pc::console::row(), 6) << "a full row and its line end advance one row";
  pc::console::print(std::string(81, 'b'), false);
  EXPECT_EQ(headless->characterAt(7, 1), 'b');
  EXPECT_EQ(pc::console::row(), 7);
  EXPECT_EQ(pc::console::column(), 2);
}

TEST_F(ConsoleTest, PrintingPastTheBottomScrollsTheScreenUp) {
  pc::console::locate(1, 1);
  pc::console::print("top", true);
  pc::console::locate(25, 1);
  pc::console::print("bottom", false);
  pc::console::setColours(7, 2);
  pc::console::print("", true);
  EXPECT_EQ(headless->textAt(24, 1, 6), "bottom");
  EXPECT_EQ(headless->textAt(1, 1, 3), "   ") << "the top row scrolled away";
  EXPECT_EQ(headless->screenRow(25), std::string(80, ' '));
  EXPECT_EQ(headless->attributeAt(25, 40), 0x27) << "the new row in the current colours";
  EXPECT_EQ(pc::console::row(), 25);
}

TEST_F(ConsoleTest, PositionsColoursAndCellsOffTheScreenAreErrorStops) {
  EXPECT_THROW(pc::console::locate(0, 1), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::locate(1, 81), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::setColours(32, 0), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::setColours(7, 16), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::setCursorShape(0, 32), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::attributeAt(0, 5), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::characterAt(26, 1), lxorb::ErrorStop);
  EXPECT_THROW(pc::console::attributeAt(1, 0), lxorb::ErrorStop);
  EXPECT_EQ(pc::console::attributeAt(25, 80), 0x07);
}

TEST_F(ConsoleTest, MonochromeDisplayPrintsIntoItsOwnMemory) {
  machine->memory().write16(pc::layout::kBiosDataSegment, pc::layout::kEquipmentWord, 0x0032);
  pc::console::print("M", false);
  EXPECT_EQ(machine->memory().read8(pc::layout::kMonoTextSegment, 0), 'M');
  EXPECT_EQ(machine->memory().read8(pc::layout::kColourTextSegment, 0), ' ');
  EXPECT_EQ(headless->characterAt(1, 1), 'M') << "the screen shown is the monochrome one";
}

}  // namespace
