#include "platform/host/exit_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host/terminal.h"

namespace pc {

namespace {
// The registry is fixed storage that a signal handler can walk: a slot is
// Free, Busy while normal code fills or empties it, or Ready (a file to delete).
enum SlotState : int { Free, Busy, Ready };
struct Slot {
  std::atomic<int> state{Free};
  int directory = -1;
  char name[NAME_MAX + 1];
};
Slot slots[kMaxTemporaryFiles];
static_assert(std::atomic<int>::is_always_lock_free);

// Signals whose default action ends the process, besides the real-time ones
// (SIGRTMIN to SIGRTMAX). SIGKILL cannot be caught. SIGTRAP is among them: a
// debugger sees it before the handler does.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,  SIGBUS,  SIGFPE,
                                  SIGSEGV, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,  SIGXCPU, SIGXFSZ,
                                  SIGSYS,  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kFaultSignals[] = {SIGILL, SIGBUS, SIGFPE, SIGSEGV};
struct sigaction previousActions[NSIG];

// The holds of sent faults, and the fault sent while one was held.
std::atomic<int> faultHolds{0};
std::atomic<int> heldFault{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Room for the handler to run when the program dies of a stack overflow.
alignas(16) char alternateStack[64 * 1024];

template <typename Action>
void forEachEndingSignal(Action action) {
  for (int signal : kEndingSignals) action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
}

bool isFault(int signal) {
  for (int fault : kFaultSignals)
    if (fault == signal) return true;
  return false;
}

void cleanUp() {
  terminal::releaseForExit();
  deleteTemporaryFiles();
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
  const bool raisedByCode = isFault(signal) && info != nullptr && info->si_code > 0;
  if (isFault(signal) && !raisedByCode) {
    heldFault = signal;
    if (faultHolds > 0) return;              // sent again when the last hold goes
    if (heldFault.exchange(0) == 0) return;  // the last hold went meanwhile and sends it again
  }
  cleanUp();
  // End by the action the signal had before: the default (the exit status
  // names the signal, a crash dumps core) or a sanitizer's report.
  sigaction(signal, &previousActions[signal], nullptr);
  // A fault raised by the processor happens again when the handler returns;
  // any other signal is sent again, to be delivered when it returns.
  if (!raisedByCode) ::raise(signal);
}

void installAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
}
}  // namespace

void installExitCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(cleanUp);
    installAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = onEndingSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    forEachEndingSignal([&](int signal) { sigaddset(&action.sa_mask, signal); });
    for (int signal : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU}) sigaddset(&action.sa_mask, signal);
    forEachEndingSignal([&](int signal) {
      if (sigaction(signal, nullptr, &previousActions[signal]) != 0) return;
      bool ignored = !(previousActions[signal].sa_flags & SA_SIGINFO) && previousActions[signal].sa_handler == SIG_IGN;
      if (!ignored) sigaction(signal, &action, nullptr);
    });
  });
}

SentFaultsHeld::SentFaultsHeld() {
  installExitCleanup();
  ++faultHolds;
}

SentFaultsHeld::~SentFaultsHeld() {
  if (--faultHolds > 0) return;
  if (int signal = heldFault.exchange(0)) ::raise(signal);
}

bool addTemporaryFile(int directoryFd, const std::string& name) {
  if (name.empty() || name.size() > NAME_MAX) return false;
  installExitCleanup();
  for (Slot& slot : slots) {
    int expected = Free;
    if (!slot.state.compare_exchange_strong(expected, Busy)) continue;
    slot.directory = directoryFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state = Ready;
    return true;
  }
  return false;
}

void removeTemporaryFile(int directoryFd, const std::string& name) {
  // A handler only reads a Ready slot, so it can be compared in place.
  for (Slot& slot : slots) {
    int expected = Ready;
    if (slot.state == Ready && slot.directory == directoryFd && name == slot.name &&
        slot.state.compare_exchange_strong(expected, Free))
      return;
  }
}

void deleteTemporaryFiles() {
  for (Slot& slot : slots) {
    int expected = Ready;
    if (!slot.state.compare_exchange_strong(expected, Busy)) continue;
    ::unlinkat(slot.directory, slot.name, 0);
    slot.state = Free;
  }
}

}  // namespace pc
