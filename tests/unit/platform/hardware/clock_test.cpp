// The time-of-day counter, host and virtual, and the speaker's waited tones.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc_fixture.h"
#include "platform/hardware/clock.h"
#include "platform/guest/pc.h"
#include "platform/backends/stream_backend.h"

namespace {

using pc::Clock;

TEST(HostClock, StartsAtTheLocalTimeOfDayAndNeverRunsBackwards) {
  double local = pc::localSecondsSinceMidnight();
  Clock clock(Clock::Mode::Host);
  float seconds = clock.seconds();
  // Within a tick of the local time (allowing for a midnight between the two reads).
  double difference = seconds - local;
  if (difference < -43200) difference += 86400;
  EXPECT_LT(std::abs(difference), 0.2);

  uint32_t last = clock.ticks();
  for (int i = 0; i < 1000; ++i) {
    uint32_t now = clock.ticks();
    ASSERT_GE(now, last);
    ASSERT_LT(now, Clock::kTicksPerDay);
    last = now;
  }
}

TEST(HostClock, NextTickIsDueWithinOneTickAndBringsTheNextCount) {
  Clock clock(Clock::Mode::Host, 1000.0);
  uint32_t before = clock.ticks();
  auto due = clock.nextTickDue();
  auto now = std::chrono::steady_clock::now();
  EXPECT_GT(due, now);
  EXPECT_LE(due - now, std::chrono::duration<double>(Clock::kSecondsPerTick));
  std::this_thread::sleep_until(due);
  EXPECT_EQ(clock.ticks(), before + 1);
}

TEST(HostClock, WrapsToZeroAtMidnight) {
  Clock clock(Clock::Mode::Host, 86399.99);
  EXPECT_EQ(clock.ticks(), Clock::kTicksPerDay - 1);
  std::this_thread::sleep_until(clock.nextTickDue());
  EXPECT_EQ(clock.ticks(), 0u);
  EXPECT_EQ(clock.seconds(), 0.0f);
}

TEST(VirtualClock, MovesOnlyWhenToldAndWrapsAtMidnight) {
  Clock clock(Clock::Mode::Virtual);
  EXPECT_EQ(clock.seconds(), 43200.0f);
  uint32_t ticks = clock.ticks();
  EXPECT_EQ(clock.ticks(), ticks);
  clock.setSeconds(86400 - Clock::kSecondsPerTick);  // the last tick of the day
  clock.advance(2);
  EXPECT_EQ(clock.ticks(), 1u);
}

class MachineClockTest : public PcTest {};

TEST_F(MachineClockTest, AProgramWaitingOnTheCounterMovesTheHeadlessClock) {
  float start = pc::timer();
  float now = start;
  for (int reads = 0; reads < 1000 && now < start + 1.0f; ++reads) now = pc::timer();
  EXPECT_GE(now, start + 1.0f);
  EXPECT_EQ(machine->memory().read32(pc::layout::kBiosDataSegment, pc::layout::kTickCounterDword),
            machine->clock().ticks())
      << "the BIOS data area holds the count last read";
}

TEST_F(MachineClockTest, ToneDurationsAreWaitedAndLogged) {
  uint32_t before = machine->clock().ticks();
  pc::sound(440, 4);
  pc::sound(880, 0);
  pc::sound(220, -3);
  EXPECT_EQ(machine->clock().ticks() - before, 4u);
  ASSERT_EQ(headless->tones().size(), 3u);
  EXPECT_EQ(headless->tones()[0].frequency, 440);
  EXPECT_EQ(headless->tones()[0].ticks, 4.0);
  headless->clearTones();
  EXPECT_TRUE(headless->tones().empty());
}

TEST(HostSpeaker, ToneDurationIsWaitedInRealTime) {
  testing_support::TempDir drive;
  pc::MachineConfig config;
  config.startDirectory = drive.path();
  config.backend = std::make_unique<pc::StreamBackend>(-1);
  pc::AssembledMachine machine(std::move(config));
  auto before = std::chrono::steady_clock::now();
  pc::sound(1000, 2);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::duration<double>(2 * Clock::kSecondsPerTick));
}

}  // namespace
