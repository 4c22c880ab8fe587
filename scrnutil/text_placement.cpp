// Text placed and centred through the console, the warning chime, and waits
// of whole seconds by the time-of-day counter.
#include "platform/guest/pc.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

constexpr long kCentreColumn = 40;  // the middle of the 80-column screen

// The column at which a text of `length` characters starts when its middle
// character (the second of two) stands in `centre`.
long centredStart(long centre, long length) { return centre - length / 2; }

}  // namespace

void PrintAt(const int16_t& row, int16_t& column, const int16_t& foreground, const int16_t& background,
             const Text& text) {
  pc::console::setColours(foreground, background);
  const auto length = static_cast<long>(text.size());
  long start = column;
  if (start == 0) start = centredStart(kCentreColumn, length);
  // Tested after the screen centring, on the column it may have produced.
  if (start < 0) start = centredStart(-start, length);
  column = static_cast<int16_t>(start);
  pc::console::locate(row, column);
  pc::console::print(text, false);
}

void SoundChime() {
  constexpr double kTicks = 1;
  pc::sound(1000, kTicks);
  pc::sound(1500, kTicks);
  pc::sound(600, kTicks);
}

namespace {

constexpr float kLastBeforeMidnight = 86399.9f;
constexpr double kSecondsPerDay = 86400.0;
constexpr float kJustAfterMidnight = 1.0f;

// Reads the time-of-day counter and tells whether it went back since the
// previous reading, which it does only when it passes midnight.
class CounterWatch {
 public:
  CounterWatch() : last_(pc::timer()) {}
  float read() {
    float now = pc::timer();
    wrapped_ = now < last_;
    last_ = now;
    return now;
  }
  float last() const { return last_; }
  bool wrapped() const { return wrapped_; }

 private:
  float last_;
  bool wrapped_ = false;
};

}  // namespace

void WaitSeconds(const int16_t& seconds) {
  if (seconds <= 0) return;
  CounterWatch counter;
  float end = counter.last() + static_cast<float>(seconds);
  if (end > kLastBeforeMidnight) {
    // The wait runs past midnight: first wait for the counter to wrap. A
    // reading that went back is the wrap too, should the counter have moved
    // past 1.0 between two readings.
    end = static_cast<float>(end - kSecondsPerDay);
    while (counter.read() > kJustAfterMidnight && !counter.wrapped()) {
    }
  }
  // A wrap while waiting means the end time, before midnight, has passed.
  while (counter.read() < end && !counter.wrapped()) {
  }
}

}  // namespace lxorb
