// Text placed through the console, the warning chime and waits of whole seconds.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "platform/guest/pc.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

class TextPlacementTest : public PcTest {};

TEST_F(TextPlacementTest, PrintAtCentresOnTheScreenOrOnAGivenColumn) {
  struct Case {
    int16_t column;
    size_t length;
    int16_t start;
  };
  const Case cases[] = {
      {0, 10, 35},   {0, 11, 35},  {0, 79, 1}, {0, 78, 1}, {0, 1, 40},
      {-40, 11, 35}, {-20, 6, 17}, {-1, 1, 1}, {7, 5, 7},  {1, 80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    start();
    Text text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    int16_t column = c.column;
    PrintAt(12, column, 14, 1, text);
    EXPECT_EQ(column, c.start);
    EXPECT_EQ(headless->textAt(12, c.start, static_cast<int>(c.length)), text);
    EXPECT_EQ(headless->attributeAt(12, c.start), 0x1E);
    if (c.start > 1) {
      EXPECT_EQ(headless->characterAt(12, c.start - 1), ' ');
    }
    EXPECT_EQ(machine->console().row(), 12);
    EXPECT_EQ(machine->console().column(), std::min<int>(c.start + static_cast<int>(c.length), 80));
  }
}

TEST_F(TextPlacementTest, PrintAtWithAnEmptyTextOnlyPlacesTheCursor) {
  std::string before = headless->screenText();
  int16_t column = 0;
  PrintAt(3, column, 2, 0, "");
  EXPECT_EQ(column, 40);
  EXPECT_EQ(machine->console().row(), 3);
  EXPECT_EQ(machine->console().column(), 40);
  EXPECT_EQ(headless->screenText(), before);
}

TEST_F(TextPlacementTest, PrintAtLeavesItsColoursInForce) {
  int16_t column = 5;
  PrintAt(1, column, 15, 4, "red");
  pc::console::print("after", false);
  EXPECT_EQ(headless->textAt(1, 5, 8), "redafter");
  EXPECT_EQ(headless->attributeAt(1, 9), 0x4F);
  EXPECT_EQ(machine->console().foreground(), 15);
  EXPECT_EQ(machine->console().background(), 4);
}

TEST_F(TextPlacementTest, PrintAtOffTheScreenIsAnErrorStop) {
  struct Case {
    int16_t row, column;
    size_t length;
  };
  for (Case c : {Case{0, 1, 3}, Case{26, 1, 3}, Case{1, 81, 3}, Case{1, 0, 120}, Case{1, -2, 9}}) {
    int16_t column = c.column;
    EXPECT_THROW(PrintAt(c.row, column, 7, 0, Text(c.length, 'x')), lxorb::ErrorStop)
        << "row " << c.row << " column " << c.column;
  }
}

TEST_F(TextPlacementTest, SoundChimePlaysThreeTonesOfOneTickEach) {
  uint32_t before = machine->clock().ticks();
  SoundChime();
  ASSERT_EQ(headless->tones().size(), 3u);
  const int frequencies[] = {1000, 1500, 600};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(headless->tones()[i].frequency, frequencies[i]);
    EXPECT_EQ(headless->tones()[i].ticks, 1.0);
  }
  EXPECT_EQ(machine->clock().ticks() - before, 3u) << "each tone's duration is waited";
}

// Ticks from `from` to `to`, across midnight.
uint32_t ticksBetween(uint32_t from, uint32_t to) {
  return (to + pc::Clock::kTicksPerDay - from) % pc::Clock::kTicksPerDay;
}

TEST_F(TextPlacementTest, WaitSecondsWaitsByTheCounter) {
  struct Case {
    double startSeconds;
    int16_t seconds;
    uint32_t minTicks, maxTicks;
  };
  const Case cases[] = {
      {43200.0, 0, 0, 0},      {43200.0, -5, 0, 0},  {43200.0, 1, 18, 19},
      {43200.0, 10, 182, 183}, {86399.945, 0, 0, 0},  // the last tick of the day: nothing to wait still
      {86399.0, 2, 36, 38},                           // past midnight: until the counter reads at least 1.0
      {86395.0, 3, 54, 56},                           // ends just before midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.startSeconds) + " for " + std::to_string(c.seconds));
    start();
    machine->clock().setSeconds(c.startSeconds);
    uint32_t before = machine->clock().ticks();
    WaitSeconds(c.seconds);
    uint32_t waited = ticksBetween(before, machine->clock().ticks());
    EXPECT_GE(waited, c.minTicks);
    EXPECT_LE(waited, c.maxTicks);
  }
}

TEST_F(TextPlacementTest, WaitSecondsPastMidnightEndsAtOneSecondAfterIt) {
  machine->clock().setSeconds(86399.0);
  WaitSeconds(2);
  float now = machine->clock().seconds();
  EXPECT_GE(now, 1.0f);
  EXPECT_LT(now, 1.1f);
}

// A headless backend whose waits each miss many ticks, as a program does that
// was suspended or starved while it waited.
class JumpingBackend : public pc::HeadlessBackend {
 public:
  explicit JumpingBackend(uint32_t ticksPerWait) : ticksPerWait_(ticksPerWait) {}
  void idle(pc::Hardware& machine) override {
    machine.clock().advance(ticksPerWait_ - 1);
    HeadlessBackend::idle(machine);
  }

 private:
  uint32_t ticksPerWait_;
};

TEST_F(TextPlacementTest, WaitSecondsEndsWhenTheCounterWrapsBeyondTheEndTime) {
  struct Case {
    double startSeconds;
    int16_t seconds;
    const char* what;
  };
  const Case cases[] = {
      {86397.0, 2, "the end time before midnight is jumped over"},
      {86399.0, 2, "the counter jumps past 1.0 after midnight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start({}, "", std::make_unique<JumpingBackend>(60));  // 3.3 seconds per wait
    machine->clock().setSeconds(c.startSeconds);
    WaitSeconds(c.seconds);
    EXPECT_LT(machine->clock().seconds(), 10.0f) << "the wait ends soon after midnight, not a day later";
  }
}

}  // namespace
