// The waiting rule of the key poll: a program that spins on the keyboard
// sleeps in its polls, one that polls between pieces of work never does
// (on the board's key polls: machine_test.cpp).
#include "platform/hardware/spin_detector.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pc::SpinDetector;

// Quiet polls on a clock of the test's own: each comes `between` after the
// one before returned and takes `inPoll`; a sleep lasts a tick.
struct Polls {
  explicit Polls(SpinDetector::Duration spinning = SpinDetector::kSpinningWhenWaiting) : detector(spinning) {}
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
      {"a millisecond of work between two polls", 20'000, 1ms, 700ns, false},
      {"a DOS call between two polls", 200'000, 100ns, 700ns, true},
  };
  for (SpinDetector::Duration spinning : {SpinDetector::kSpinningWhenWaiting, SpinDetector::kSpinningBetweenWork})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Polls polls(spinning);
      polls.run(c.polls, c.between, c.inPoll, c.calledDos);
      EXPECT_EQ(polls.sleeps, 0);
    }

  // A program that says it polls between pieces of work: the 32,767 rows of
  // the largest file table, left out, on a terminal...
  Polls rows(SpinDetector::kSpinningBetweenWork);
  rows.run(32'767, 100ns);
  EXPECT_EQ(rows.sleeps, 0);
  // ... and the same rows with the host pausing the program for 20 ms within
  // every hundredth poll: 6.5 s on the clock, and still no wait.
  Polls paused(SpinDetector::kSpinningBetweenWork);
  for (int hundred = 0; hundred < 327; ++hundred) {
    paused.run(99, 100ns);
    paused.run(1, 100ns, 20ms);
  }
  EXPECT_EQ(paused.sleeps, 0);
}

// Polls back to back on a detector of `spinning`: the first sleep comes once
// they have spun that long, then every quiet poll sleeps until a key, work or
// a DOS call ends the wait.
void spinsAndSleeps(SpinDetector::Duration spinning) {
  Polls polls(spinning);
  polls.run(spinning / 800ns + 1000, 100ns);  // 0.8 us a poll
  const long expected = spinning / 800ns + 1;
  EXPECT_NEAR(polls.firstSleep, expected, 2);
  EXPECT_EQ(polls.sleeps, polls.made - polls.firstSleep + 1) << "every poll after the first sleep sleeps";

  // A key ends the wait: the next polls spin as long again before they sleep.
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

TEST(SpinDetector, PollsBackToBackSleepOnceTheyHaveSpunAWhileAndThenEveryTime) {
  for (SpinDetector::Duration spinning : {SpinDetector::kSpinningWhenWaiting, SpinDetector::kSpinningBetweenWork}) {
    SCOPED_TRACE(spinning.count());
    spinsAndSleeps(spinning);
  }
}

}  // namespace
