#pragma once
// The time-of-day counter: ticks since midnight, 1,573,040 a day (about 18.2 a
// second). The host clock is set from the host's local time when it starts and
// then counts on steadily, as a PC's timer does: it never runs backwards within
// a run and wraps to 0 at midnight. The virtual clock of the headless backend
// moves only when told to.
#include <chrono>
#include <cstdint>
#include <optional>

namespace pc {

class Clock {
 public:
  static constexpr uint32_t kTicksPerDay = 0x1800B0;
  static constexpr double kSecondsPerTick = 86400.0 / kTicksPerDay;

  enum class Mode { Host, Virtual };
  // `startSeconds` sets the time of day at start in place of the host's (host
  // mode) or the virtual clock's noon.
  explicit Clock(Mode mode, std::optional<double> startSeconds = std::nullopt);

  Mode mode() const { return mode_; }
  uint32_t ticks();
  // Seconds since midnight in single precision, as TIMER gives them.
  float seconds();
  // The host time at which the next tick falls due (host mode; now in virtual mode).
  std::chrono::steady_clock::time_point nextTickDue();

  // Virtual clock only.
  void setSeconds(double secondsSinceMidnight);
  void advance(uint32_t ticks);

 private:
  using Ticks = std::chrono::duration<double, std::ratio<86400, kTicksPerDay>>;
  // Ticks counted since the host clock started, with their fraction.
  Ticks elapsed() const;

  Mode mode_;
  uint32_t virtualTicks_ = 0;
  std::chrono::steady_clock::time_point hostStart_;
  double hostStartTicks_ = 0;  // the time of day at start, in ticks with their fraction
};

// The host's local time of day in seconds since midnight, with the fraction.
double localSecondsSinceMidnight();

}  // namespace pc
