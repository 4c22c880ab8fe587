#include "platform/hardware/clock.h"

#include <cmath>
#include <ctime>

namespace pc {

double localSecondsSinceMidnight() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double sinceEpoch = duration<double>(now.time_since_epoch()).count();
  double fraction = sinceEpoch - std::floor(sinceEpoch);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

Clock::Clock(Mode mode, std::optional<double> startSeconds) : mode_(mode) {
  if (mode_ == Mode::Virtual) {
    setSeconds(startSeconds.value_or(12 * 3600.0));
  } else {
    hostStart_ = std::chrono::steady_clock::now();
    hostStartTicks_ = startSeconds.value_or(localSecondsSinceMidnight()) / kSecondsPerTick;
  }
}

Clock::Ticks Clock::elapsed() const {
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - hostStart_);
}

uint32_t Clock::ticks() {
  if (mode_ == Mode::Virtual) return virtualTicks_;
  auto count = static_cast<uint64_t>(hostStartTicks_ + elapsed().count());
  return static_cast<uint32_t>(count % kTicksPerDay);
}

float Clock::seconds() { return static_cast<float>(ticks() * kSecondsPerTick); }

std::chrono::steady_clock::time_point Clock::nextTickDue() {
  using namespace std::chrono;
  if (mode_ == Mode::Virtual) return steady_clock::now();
  double position = hostStartTicks_ + elapsed().count();
  Ticks untilStart(std::floor(position) + 1 - hostStartTicks_);
  return hostStart_ + duration_cast<steady_clock::duration>(untilStart) + steady_clock::duration(1);
}

void Clock::setSeconds(double secondsSinceMidnight) {
  virtualTicks_ = static_cast<uint32_t>(secondsSinceMidnight / kSecondsPerTick + 0.5) % kTicksPerDay;
}

void Clock::advance(uint32_t ticks) { virtualTicks_ = (virtualTicks_ + ticks) % kTicksPerDay; }

}  // namespace pc
