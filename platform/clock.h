#pragma once
// The time-of-day counter: ticks since midnight, 1,573,040 a day (about 18.2 a
// second). The host clock follows the host's local time and never runs
// backwards within a run except at midnight; the virtual clock of the headless
// backend moves only when told to.
#include <chrono>
#include <cstdint>

namespace pc {

class Clock {
 public:
  static constexpr uint32_t kTicksPerDay = 0x1800B0;
  static constexpr double kSecondsPerTick = 86400.0 / kTicksPerDay;

  enum class Mode { Host, Virtual };
  explicit Clock(Mode mode);

  Mode mode() const { return mode_; }
  uint32_t ticks();
  // Seconds since midnight in single precision, as TIMER gives them.
  float seconds();
  // The host time at which the next tick falls due (host mode).
  std::chrono::steady_clock::time_point nextTickDue();

  // Virtual clock only.
  void setSeconds(double secondsSinceMidnight);
  void advance(uint32_t ticks);

 private:
  uint32_t hostTicks();

  Mode mode_;
  uint32_t virtualTicks_ = 0;
  uint32_t lastTicks_ = 0;
  bool started_ = false;
};

}  // namespace pc
