#pragma once
// Tells a program that waits for a key by polling the keyboard in a loop from
// one that polls between pieces of work, so that only the first sleeps in its
// polls. Both poll as fast as they can; what sets them apart is what happens
// between the polls and for how long:
// - a program that calls DOS, or spends time of its own (kWork or more),
//   between two polls is working, and its next poll starts afresh;
// - a program that waits polls back to back until a key comes;
// - a program that polls once per piece of work with little to do for each
//   (the archiving run leaving out the rows it does not archive, 32,767 at
//   most) polls back to back too, but stops within a few milliseconds. It
//   says so when it starts (a detector of kSpinningBetweenWork).
// So a poll that finds no key sleeps only once the polls have gone on back to
// back for the detector's spinning time, and then every quiet poll sleeps
// until the wait ends.
#include <chrono>

namespace pc {

class SpinDetector {
 public:
  using Time = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  // Polls back to back for this long make a wait: for a program that waits
  // for keys, a millisecond (a thousand polls and more on a terminal)...
  static constexpr Duration kSpinningWhenWaiting = std::chrono::milliseconds(1);
  // ... and for one that polls between pieces of work, a tick of the clock,
  // twice what the largest file table's rows take on a terminal (27 ms).
  static constexpr Duration kSpinningBetweenWork = std::chrono::milliseconds(55);
  // The program's own time between two polls that counts as work.
  static constexpr Duration kWork = std::chrono::milliseconds(1);
  // The most one poll adds to the spinning: the host pausing the program
  // within a poll (another process on its processor) does not make a short
  // burst of polls look like a wait.
  static constexpr Duration kMostPerPoll = std::chrono::microseconds(50);

  explicit SpinDetector(Duration spinning = kSpinningWhenWaiting) : spinning_(spinning) {}

  // A poll that found no key, entered at `now`; `calledDos` when the program
  // called DOS since the poll before. True when the poll is to sleep.
  bool quietPoll(Time now, bool calledDos);
  // The poll returns at `now`, after its sleep when it slept.
  void returned(Time now) { lastReturn_ = now; }
  // A poll found a key: the wait, if there was one, is over.
  void keyFound() { polling_ = false; }

 private:
  Duration spinning_;     // polls back to back for this long make a wait
  bool polling_ = false;  // the last poll found nothing
  bool waiting_ = false;  // the polls since have made a wait
  Duration spun_{};       // how long they have gone on back to back
  Time lastEntry_{};
  Time lastReturn_{};
};

}  // namespace pc
