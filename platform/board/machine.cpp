#include "platform/board/machine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace pc {

Machine* Machine::current_ = nullptr;

Machine::Machine(std::unique_ptr<Backend> backend, Environment environment, const std::filesystem::path& startDirectory,
                 bool deflateAhead)
    : Hardware(std::move(backend)),
      environment_(std::move(environment)),
      deflateAhead_(deflateAhead),
      dos_(DriveTable::fromEnvironment(startDirectory,
                                       [this](const std::string& name) { return this->environment(name); })) {}

Machine::~Machine() {
  if (!started_) return;
  backend_->stop();
  if (current_ == this) current_ = previous_;
}

void Machine::start() {
  backend_->start(*this);
  started_ = true;
  // Current only once whole and started: a machine whose start fails leaves
  // the machine that was current before.
  previous_ = current_;
  current_ = this;
}

Machine& Machine::current() {
  if (!current_) throw std::logic_error("no virtual PC is running");
  return *current_;
}

std::optional<std::string> Machine::environment(const std::string& name) const {
  auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

void Machine::interrupt(uint8_t number, Registers& regs) {
  if (number == 0x21) noteActivity();
  interrupts_.raise(number, regs);
}

bool Machine::waitingAgain() {
  bool again = activity_ == lastWaitActivity_;
  lastWaitActivity_ = activity_;
  return again;
}

void Machine::idle() {
  backend_->flush(*this);
  backend_->idle(*this);
  backend_->pollInput(*this);
}

// The time the program's polls are measured by: the host's; on the virtual
// clock, which stands still while the program runs, its ticks and a
// microsecond for each poll (about what a poll takes on a terminal).
SpinDetector::Time Machine::pollTime() {
  if (clock_.mode() == Clock::Mode::Host) return std::chrono::steady_clock::now();
  const std::chrono::duration<double> ticks(clock_.ticks() * Clock::kSecondsPerTick);
  return SpinDetector::Time(
      std::chrono::duration_cast<SpinDetector::Duration>(ticks + std::chrono::microseconds(virtualPolls_)));
}

void Machine::sleepIfSpinning() {
  ++virtualPolls_;
  if (spinning_.quietPoll(pollTime(), !waitingAgain()))
    idle();
  else
    backend_->flush(*this);
  spinning_.returned(pollTime());
}

std::string Machine::pollKey() {
  if (!hookedKeys_.empty()) {
    spinning_.keyFound();
    return takeHookedKey();
  }
  backend_->pollInput(*this);
  if (keyboard_.empty()) {
    sleepIfSpinning();
  } else {
    lastWaitActivity_ = ~0ull;
    spinning_.keyFound();
  }
  if (!keyHook_) return keyboard_.take();
  std::optional<Key> key = keyboard_.takeKey();
  for (const Key& given : keyHook_(key)) hookedKeys_.push_back(given);
  return takeHookedKey();
}

void Machine::setKeyHook(KeyHook hook) {
  keyHook_ = std::move(hook);
  hookedKeys_.clear();
}

std::string Machine::takeHookedKey() {
  if (hookedKeys_.empty()) return {};
  Key key = hookedKeys_.front();
  hookedKeys_.pop_front();
  return Keyboard::pollText(key);
}

float Machine::timer() {
  uint32_t ticks = clock_.ticks();
  if (waitingAgain() && ticks == lastTimerTicks_) {
    idle();
    ticks = clock_.ticks();
  }
  lastTimerTicks_ = ticks;
  memory_.write32(layout::kBiosDataSegment, layout::kTickCounterDword, ticks);
  return static_cast<float>(ticks * Clock::kSecondsPerTick);
}

void Machine::sound(int frequency, double ticks) {
  backend_->flush(*this);
  backend_->tone(*this, frequency, ticks);
  if (!(ticks > 0)) return;
  // A tone lasts at most 65535 ticks (an hour), as the speaker's counter allows.
  ticks = std::min(ticks, 65535.0);
  if (clock_.mode() == Clock::Mode::Virtual) {
    clock_.advance(static_cast<uint32_t>(std::lround(ticks)));
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(ticks * Clock::kSecondsPerTick));
  }
}

uint8_t Machine::inPort(uint16_t port) {
  uint16_t crtBase = memory_.read16(layout::kBiosDataSegment, layout::kCrtBasePortWord);
  if (port == crtBase + 6) {
    ++statusPortReads_;
    // Status register: retrace bits (0 and 3) change on every read, so a wait
    // for the start of a retrace ends within two reads.
    crtStatus_ ^= 0x09;
    return crtStatus_;
  }
  return 0xFF;
}

}  // namespace pc
