#pragma once
// Signals held back for a stretch of code: blocked in the calling thread while
// a BlockedSignals lives, the thread's mask as it was once it goes. A signal
// that arrives meanwhile waits and is delivered then.
#include <signal.h>

#include <initializer_list>

namespace pc {

class BlockedSignals {
 public:
  // Blocks `signals` in addition to those already blocked.
  explicit BlockedSignals(const sigset_t& signals) noexcept { ::pthread_sigmask(SIG_BLOCK, &signals, &previous_); }
  ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

  // These signals.
  static sigset_t only(std::initializer_list<int> signals) noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals) sigaddset(&set, signal);
    return set;
  }
  // Every signal but the faults of the thread's own code (SIGSEGV, SIGBUS,
  // SIGFPE, SIGILL), which a blocked mask would turn into a silent death.
  static sigset_t allButFaults() noexcept {
    sigset_t set;
    sigfillset(&set);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&set, fault);
    return set;
  }

 private:
  sigset_t previous_;
};

}  // namespace pc
