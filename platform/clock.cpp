#include "platform/clock.h"

#include <ctime>

namespace pc {

Clock::Clock(Mode mode) : mode_(mode) {
  if (mode_ == Mode::Virtual) setSeconds(12 * 3600.0);
}

uint32_t Clock::hostTicks() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double fraction = duration<double>(now.time_since_epoch()).count();
  fraction -= static_cast<double>(static_cast<long long>(fraction));
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
  uint32_t ticks = static_cast<uint32_t>(seconds / kSecondsPerTick);
  return ticks % kTicksPerDay;
}

uint32_t Clock::ticks() {
  if (mode_ == Mode::Virtual) return virtualTicks_;
  uint32_t now = hostTicks();
  // Never backwards, except across midnight (a large step back).
  if (started_ && now < lastTicks_ && lastTicks_ - now < kTicksPerDay / 2) now = lastTicks_;
  lastTicks_ = now;
  started_ = true;
  return now;
}

float Clock::seconds() { return static_cast<float>(ticks() * kSecondsPerTick); }

std::chrono::steady_clock::time_point Clock::nextTickDue() {
  using namespace std::chrono;
  auto now = system_clock::now();
  double since = duration<double>(now.time_since_epoch()).count();
  double intoTick = since - static_cast<double>(static_cast<long long>(since / kSecondsPerTick)) * kSecondsPerTick;
  auto wait = duration<double>(kSecondsPerTick - intoTick);
  return steady_clock::now() + duration_cast<steady_clock::duration>(wait);
}

void Clock::setSeconds(double secondsSinceMidnight) {
  virtualTicks_ = static_cast<uint32_t>(secondsSinceMidnight / kSecondsPerTick + 0.5) % kTicksPerDay;
}

void Clock::advance(uint32_t ticks) { virtualTicks_ = (virtualTicks_ + ticks) % kTicksPerDay; }

}  // namespace pc
