// The mouse driver (INT 33h).
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/guest/pc.h"

namespace {

// Feeds button reports straight into the machine's mouse and reads them back through INT 33h.
// Reports count rows and columns from 1, while the driver answers in pixels from 0, eight to a
// cell. The press and release counts are cleared by reading them, so the order of the calls
// matters.
class MouseServicesTest : public PcTest {
 protected:
  pc::Registers mouseCall(uint16_t function, uint16_t bx = 0) {
    pc::Registers r;
    r.ax = function;
    r.bx = bx;
    machine->interrupt(0x33, r);
    return r;
  }
};

TEST_F(MouseServicesTest, ResetReportsTheDriverAndPressesAreCountedWhereTheyHappened) {
  pc::Registers reset = mouseCall(0x0000);
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 3);

  pc::Mouse& mouse = machine->mouse();
  mouse.report(0, true, 5, 11);  // left down on row 5, column 11
  pc::Registers held = mouseCall(0x0003);
  EXPECT_EQ(held.bx, 1);
  EXPECT_EQ(held.cx, 80);  // (11 - 1) * 8
  EXPECT_EQ(held.dx, 32);  // (5 - 1) * 8
  mouse.report(0, false, 5, 11);
  mouse.report(0, true, 25, 80);
  mouse.report(0, false, 30, 100);  // beyond the screen: taken to its edge
  mouse.report(1, true, 2, 3);      // right

  // The position is that of the last press, at row 25, column 80, and not of the later release. BX
  // counts presses, AX holds the buttons down now, with bit 1 for the right one.
  pc::Registers left = mouseCall(0x0005, 0);
  EXPECT_EQ(left.bx, 2) << "two presses of the left button";
  EXPECT_EQ(left.cx, 79 * 8);
  EXPECT_EQ(left.dx, 24 * 8);
  EXPECT_EQ(left.ax, 2) << "the right button is held";
  EXPECT_EQ(mouseCall(0x0005, 0).bx, 0) << "the count starts again after a call";
  EXPECT_EQ(mouseCall(0x0006, 0).bx, 2);
  pc::Registers right = mouseCall(0x0005, 1);
  EXPECT_EQ(right.bx, 1);
  EXPECT_EQ(right.cx, 16);
  EXPECT_EQ(right.dx, 8);

  mouseCall(0x0000);
  EXPECT_EQ(mouseCall(0x0003).bx, 0) << "a reset lets go of every button";
  // The right button was still down at the reset, yet letting go of it there leaves no release to
  // count.
  EXPECT_EQ(mouseCall(0x0006, 1).bx, 0);
}

TEST_F(MouseServicesTest, ShowAndHideKeepTheDriversCounter) {
  mouseCall(0x0000);
  EXPECT_FALSE(machine->mouse().visible());
  mouseCall(0x0001);
  EXPECT_TRUE(machine->mouse().visible());
  mouseCall(0x0001);  // never above "shown"
  // One hide is enough after two shows; had the second show been counted, the pointer would still
  // be visible here.
  mouseCall(0x0002);
  EXPECT_FALSE(machine->mouse().visible());
  mouseCall(0x0001);
  EXPECT_TRUE(machine->mouse().visible());
}

}  // namespace
