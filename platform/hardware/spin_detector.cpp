#include "platform/hardware/spin_detector.h"

#include <algorithm>

namespace pc {

bool SpinDetector::quietPoll(Time now, bool calledDos) {
  const bool backToBack = polling_ && !calledDos && now - lastReturn_ < kWork;
  if (!backToBack) {
    spun_ = Duration::zero();
    waiting_ = false;
  } else if (!waiting_) {
    // A clock that went back (the virtual one, set by a test) adds nothing.
    spun_ += std::clamp(now - lastEntry_, Duration::zero(), kMostPerPoll);
    waiting_ = spun_ >= spinning_;
  }
  polling_ = true;
  lastEntry_ = now;
  return waiting_;
}

}  // namespace pc
