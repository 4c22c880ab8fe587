#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cerrno>
#include <cstring>

#include "platform/host/descriptor_io.h"
#include "platform/host/exit_cleanup.h"
#include "platform/host/signal_mask.h"

namespace pc::terminal {

namespace {
// Everything here is read by signal handlers. Normal code changes it with the
// terminal's signals blocked (terminalSignals), so a handler never sees half a
// change; the handlers use only calls that are safe in them.
constexpr int kInputFd = 0;

std::atomic<bool> wanted{false};     // between take() and release()
std::atomic<bool> applied{false};    // raw mode is set on the terminal now
std::atomic<bool> inputGone{false};  // the terminal hung up or failed
bool haveOriginal = false;
termios original{};
termios raw{};

struct ModeSequence {
  char bytes[kMaxModeSequence];
  size_t length = 0;
};
ModeSequence enterSequence;
ModeSequence leaveSequence;
int sequenceFd = 1;

// A pipe the handlers write to, so a wait wakes up on a resume or a resize.
int wakeRead = -1;
int wakeWrite = -1;
std::atomic<bool> resumed{false};
std::atomic<bool> resized{false};
std::atomic<int64_t> suspendedNanoseconds{0};  // Ctrl-Z to fg, all the times so far
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

std::function<void()> resumeCallback;
std::function<void()> resizeCallback;

void writeSequence(const ModeSequence& sequence) {
  if (sequence.length > 0) writeAll(sequenceFd, std::string_view(sequence.bytes, sequence.length));
}

void wake() {
  if (wakeWrite < 0) return;
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
}

void drainWake() {
  char bytes[64];
  while (wakeRead >= 0 && ::read(wakeRead, bytes, sizeof bytes) > 0) {
  }
}

bool inForeground() { return ::tcgetpgrp(kInputFd) == ::getpgrp(); }

// Sets raw mode when this process owns the terminal (a background process
// would be stopped by the attempt). The mode found the first time is the one
// given back.
bool applyRaw() {
  if (!inForeground()) return false;
  if (!haveOriginal) {
    if (::tcgetattr(kInputFd, &original) != 0) return false;
    raw = original;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
    raw.c_cc[VMIN] = 0;  // reads return what is there, never block
    raw.c_cc[VTIME] = 0;
    haveOriginal = true;
  }
  if (::tcsetattr(kInputFd, TCSANOW, &raw) != 0) return false;
  applied = true;
  writeSequence(enterSequence);
  return true;
}

void giveBack(bool discardInput) {
  if (!applied) return;
  writeSequence(leaveSequence);
  ::tcsetattr(kInputFd, TCSANOW, &original);
  if (discardInput) ::tcflush(kInputFd, TCIFLUSH);
  applied = false;
}

// The signals whose handlers read the state above, and SIGTTOU, so that
// setting the mode from a background process group proceeds.
sigset_t terminalSignals() {
  return BlockedSignals::only({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                               SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU});
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = BlockedSignals::only({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTTOU});
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void onContinue(int) {
  int savedErrno = errno;
  if (wanted) {
    // The shell may have set its own mode while the program was stopped.
    if (!applyRaw()) applied = false;  // in the background: taken when brought back
    resumed = true;
    wake();
  }
  errno = savedErrno;
}

void onSuspend(int) {
  int savedErrno = errno;
  giveBack(false);
  // Stop by the default action; the process continues inside raise().
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t suspend = BlockedSignals::only({SIGTSTP});
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  struct timespec stopped {
  }, continued{};
  clock_gettime(CLOCK_MONOTONIC, &stopped);
  ::raise(SIGTSTP);
  clock_gettime(CLOCK_MONOTONIC, &continued);
  suspendedNanoseconds += (continued.tv_sec - stopped.tv_sec) * 1'000'000'000LL + (continued.tv_nsec - stopped.tv_nsec);
  install(SIGTSTP, onSuspend);
  // An orphaned process group is not stopped and gets no SIGCONT: take the
  // terminal back here too.
  if (wanted && !applied) {
    applyRaw();
    resumed = true;
    wake();
  }
  errno = savedErrno;
}

void onResize(int) {
  int savedErrno = errno;
  resized = true;
  wake();
  errno = savedErrno;
}

void installTerminalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction previous {};
  sigaction(SIGTSTP, nullptr, &previous);
  if (previous.sa_handler != SIG_IGN) install(SIGTSTP, onSuspend);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
}

// A process started in the background takes the terminal once it is in front.
void applyWhenInFront() {
  if (wanted && !applied && !inputGone) {
    BlockedSignals block(terminalSignals());
    applyRaw();
  }
}
}  // namespace

bool isInteractive() { return ::isatty(kInputFd) == 1; }

bool take() {
  if (wanted) return true;
  if (!isInteractive()) return false;
  installExitCleanup();
  installTerminalHandlers();
  BlockedSignals block(terminalSignals());
  wanted = true;
  inputGone = false;
  haveOriginal = false;
  applyRaw();
  return true;
}

void release() {
  BlockedSignals block(terminalSignals());
  giveBack(true);
  wanted = false;
  haveOriginal = false;
}

bool taken() { return wanted; }

void releaseForExit() {
  giveBack(true);
  wanted = false;
}

bool setModeSequences(std::string_view enter, std::string_view leave, int outputFd) {
  if (enter.size() > kMaxModeSequence || leave.size() > kMaxModeSequence) return false;
  BlockedSignals block(terminalSignals());
  std::memcpy(enterSequence.bytes, enter.data(), enter.size());
  enterSequence.length = enter.size();
  std::memcpy(leaveSequence.bytes, leave.data(), leave.size());
  leaveSequence.length = leave.size();
  sequenceFd = outputFd;
  return true;
}

void setResumeCallback(std::function<void()> callback) { resumeCallback = std::move(callback); }
void setResizeCallback(std::function<void()> callback) { resizeCallback = std::move(callback); }

// The terminal hung up without a SIGHUP reaching the program (it may be in a
// background group): end the program as a hang-up does. Where SIGHUP is
// ignored (nohup), the program goes on without input.
namespace {
void terminalLost() {
  if (inputGone.exchange(true)) return;
  ::raise(SIGHUP);
}
}  // namespace

void dispatchEvents() {
  drainWake();
  if (resumed.exchange(false) && resumeCallback) resumeCallback();
  if (resized.exchange(false) && resizeCallback) resizeCallback();
}

bool waitForInput(std::chrono::milliseconds timeout) {
  applyWhenInFront();
  if (resumed || resized) {
    dispatchEvents();
    timeout = std::chrono::milliseconds(0);
  }
  pollfd fds[2];
  nfds_t count = 0;
  int inputIndex = -1;
  if (applied && !inputGone) {
    inputIndex = static_cast<int>(count);
    fds[count++] = {kInputFd, POLLIN, 0};
  }
  if (wakeRead >= 0 && wanted) fds[count++] = {wakeRead, POLLIN, 0};
  int wait = timeout.count() < 0 ? 0 : static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
  int ready = ::poll(count > 0 ? fds : nullptr, count, wait);
  dispatchEvents();
  if (ready <= 0 || inputIndex < 0) return false;
  short events = fds[inputIndex].revents;
  if (events & POLLIN) return true;
  if (events & (POLLHUP | POLLERR))
    terminalLost();
  else if (events & POLLNVAL)
    inputGone = true;
  return false;
}

std::string readAvailable() {
  applyWhenInFront();
  dispatchEvents();
  std::string bytes;
  if (!applied || inputGone) return bytes;
  char buffer[256];
  while (bytes.size() < 4096) {
    ssize_t n = ::read(kInputFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) terminalLost();
    if (n < 0 && errno != EAGAIN) inputGone = true;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

std::chrono::nanoseconds timeSuspended() { return std::chrono::nanoseconds(suspendedNanoseconds.load()); }

Size size() {
  winsize window{};
  for (int fd : {1, kInputFd})
    if (::ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0)
      return {window.ws_col, window.ws_row};
  return {};
}

}  // namespace pc::terminal
