// The waiting rule of the key poll: a program that spins on the keyboard
// sleeps in its polls, one that polls between pieces of work never does.
#include "platform/hardware/spin_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "pc_fixture.h"
#include "platform/guest/pc.h"

namespace {

using namespace std::chrono_literals;
using pc::SpinDetector;

// Quiet polls on a clock of the test's own: each comes `between` after the
// one before returned and takes `inPoll`; a sleep lasts a tick.
struct Polls {
  SpinDetector detector;
  SpinDetector::Time now{};
  long made = 0;
  long sleeps = 0;
  long firstSleep = -1;  // the number of the first poll that slept

  void run(long count, SpinDetector::Duration between, SpinDetector::Duration inPoll = 700ns, bool calledDos = false) {
    for (long i = 0; i < count; ++i) {
      now += between;
      const bool sleep = detector.quietPoll(now, calledDos);
      ++made;
      now += inPoll;
      if (sleep) {
        if (firstSleep < 0) firstSleep = made;
        ++sleeps;
        now += 55ms;
      }
      detector.returned(now);
    }
  }
};

TEST(SpinDetector, PollsBetweenPiecesOfWorkNeverSleep) {
  struct Case {
    const char* what;
    long polls;
    SpinDetector::Duration between, inPoll;
    bool calledDos;
  };
  const Case cases[] = {
      {"the 32,767 rows of the largest file table, left out, on a terminal", 32'767, 100ns, 700ns, false},
      {"a millisecond of work between two polls", 20'000, 1ms, 700ns, false},
      {"a DOS call between two polls", 200'000, 100ns, 700ns, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Polls polls;
    polls.run(c.polls, c.between, c.inPoll, c.calledDos);
    EXPECT_EQ(polls.sleeps, 0);
  }

  // The same rows, with the host pausing the program for 20 ms within every
  // hundredth poll: 6.5 s on the clock, and still no wait.
  Polls paused;
  for (int hundred = 0; hundred < 327; ++hundred) {
    paused.run(99, 100ns);
    paused.run(1, 100ns, 20ms);
  }
  EXPECT_EQ(paused.sleeps, 0);
}

TEST(SpinDetector, PollsBackToBackSleepOnceTheyHaveSpunATickAndThenEveryTime) {
  Polls polls;
  polls.run(100'000, 100ns);  // 0.8 us a poll
  const long expected = SpinDetector::kSpinning / 800ns + 1;
  EXPECT_NEAR(polls.firstSleep, expected, 2);
  EXPECT_EQ(polls.sleeps, polls.made - polls.firstSleep + 1) << "every poll after the first sleep sleeps";

  // A key ends the wait: the next polls spin a tick again before they sleep.
  polls.detector.keyFound();
  polls.sleeps = 0;
  polls.run(expected - 2, 100ns);
  EXPECT_EQ(polls.sleeps, 0);
  polls.run(5, 100ns);
  EXPECT_GT(polls.sleeps, 0);

  // So does work between two polls, and a DOS call.
  for (bool calledDos : {false, true}) {
    polls.sleeps = 0;
    polls.run(1, calledDos ? 100ns : 2ms, 700ns, calledDos);
    polls.run(expected - 2, 100ns);
    EXPECT_EQ(polls.sleeps, 0) << (calledDos ? "a DOS call" : "work");
  }
}

// The same on the headless machine, whose clock stands still while the
// program runs and moves a tick for each sleep.
class KeyPollWaitTest : public PcTest {};

TEST_F(KeyPollWaitTest, AnArchivingRunThatLeavesOutEveryOtherRowNeverSleeps) {
  drive.write("STDIO.H", "#include <stddef.h>\n/* a header to archive */\n");
  for (int i = 0; i < 1000; ++i) drive.write("E" + std::to_string(i) + ".DAT", "");
  for (int i = 0; i < 600; ++i) drive.makeDirectory("D" + std::to_string(i));
  start({}, " *.*");
  const uint32_t ticks = machine->clock().ticks();
  EXPECT_EQ(runDriver(), 0);
  EXPECT_NE(headless->transcript().find("\n 1 files processed\n"), std::string::npos) << headless->transcript();
  EXPECT_EQ(machine->clock().ticks(), ticks) << "a poll slept";
}

TEST_F(KeyPollWaitTest, AProgramThatSpinsOnTheKeyboardSleepsInEveryPollOnceItWaits) {
  headless->pause(3);
  headless->type("x");
  std::vector<uint32_t> ticksOfPolls;
  machine->setKeyHook([&](std::optional<pc::Key> key) {
    ticksOfPolls.push_back(machine->clock().ticks());
    return key ? std::vector<pc::Key>{*key} : std::vector<pc::Key>{};
  });
  const uint32_t start = machine->clock().ticks();
  EXPECT_EQ(pc::waitKey(), "x");
  ASSERT_FALSE(ticksOfPolls.empty());
  std::vector<long> pollsInTick(4);
  for (uint32_t tick : ticksOfPolls) {
    ASSERT_LE(tick - start, 3u);
    ++pollsInTick[tick - start];
  }
  EXPECT_GT(pollsInTick[0], 1000) << "it spins a while before it is taken as waiting";
  EXPECT_EQ(pollsInTick[1], 1);
  EXPECT_EQ(pollsInTick[2], 1);
  EXPECT_EQ(pollsInTick[3], 1) << "the key comes after the third tick";
}

TEST_F(KeyPollWaitTest, AProgramThatCallsDosBetweenItsPollsNeverSleeps) {
  headless->pause(1);
  const uint32_t ticks = machine->clock().ticks();
  for (int i = 0; i < 200'000; ++i) {
    pc::Registers version;
    version.ax = 0x3000;
    machine->interrupt(0x21, version);
    ASSERT_TRUE(pc::pollKey().empty());
  }
  EXPECT_EQ(machine->clock().ticks(), ticks);
}

}  // namespace
