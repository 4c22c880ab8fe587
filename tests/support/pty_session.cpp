#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/host/signal_mask.h"

namespace testing_support {

namespace {
using std::chrono::milliseconds;
using std::chrono::steady_clock;

int remainingMs(steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

char readMessage(int fd, milliseconds timeout) {
  pollfd entry{fd, POLLIN, 0};
  auto deadline = steady_clock::now() + timeout;
  for (;;) {
    int ready = ::poll(&entry, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    char message = 0;
    ssize_t n = ::read(fd, &message, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? message : 0;
  }
}

void writeBytes(int fd, const void* bytes, size_t length) {
  const char* at = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = ::write(fd, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    length -= static_cast<size_t>(n);
  }
}

// In the child: ends with the body's code, never returning into the test.
[[noreturn]] void runBody(const PtySession::Body& body, int toParent, int fromParent) {
  int code = 111;
  try {
    code = body(PtySession::Child{toParent, fromParent});
  } catch (...) {
    code = 112;
  }
  ::_exit(code);
}
}  // namespace

void PtySession::Child::say(char message) const { writeBytes(toParent, &message, 1); }
char PtySession::Child::hear(milliseconds timeout) const { return readMessage(fromParent, timeout); }

PtySession::PtySession(Body body, bool asJob) {
  winsize window{};
  window.ws_col = 80;
  window.ws_row = 25;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) throw std::runtime_error("openpty failed");
  ::tcgetattr(slave_, &original_);
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("pipe failed");
  leader_ = ::fork();
  if (leader_ < 0) throw std::runtime_error("fork failed");
  if (leader_ == 0) {
    ::close(down[1]);
    ::close(up[0]);
    ::close(master_);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    if (!asJob) {
      ::dup2(slave_, 0);
      ::close(slave_);
      runBody(body, up[1], down[0]);
    }
    pid_t job = ::fork();
    if (job == 0) {
      // A job in front: its own process group, given the terminal.
      ::setpgid(0, 0);
      {
        pc::BlockedSignals block(pc::BlockedSignals::only({SIGTTOU}));
        ::tcsetpgrp(slave_, ::getpgrp());
      }
      ::dup2(slave_, 0);
      ::close(slave_);
      pid_t self = ::getpid();
      writeBytes(up[1], &self, sizeof self);
      runBody(body, up[1], down[0]);
    }
    int status = 0;
    while (job > 0 && ::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  ::close(down[0]);
  ::close(up[1]);
  toChild_ = down[1];
  fromChild_ = up[0];
  job_ = leader_;
  if (asJob) {
    pollfd entry{fromChild_, POLLIN, 0};
    pid_t job = -1;
    if (::poll(&entry, 1, 10000) == 1 && ::read(fromChild_, &job, sizeof job) == sizeof job) job_ = job;
  }
}

PtySession::~PtySession() {
  if (leader_ > 0 && ::waitpid(leader_, nullptr, WNOHANG) == 0) {
    if (job_ != leader_) ::kill(job_, SIGKILL);
    ::kill(leader_, SIGKILL);
    ::waitpid(leader_, nullptr, 0);
  }
  for (int fd : {master_, slave_, toChild_, fromChild_})
    if (fd >= 0) ::close(fd);
}

termios PtySession::slaveMode() const {
  termios mode{};
  ::tcgetattr(slave_, &mode);
  return mode;
}

void PtySession::say(char message) const { writeBytes(toChild_, &message, 1); }
char PtySession::hear(milliseconds timeout) const { return readMessage(fromChild_, timeout); }
void PtySession::type(const std::string& bytes) const { writeBytes(master_, bytes.data(), bytes.size()); }

std::string PtySession::output(const std::string& expected, milliseconds timeout) {
  auto deadline = steady_clock::now() + timeout;
  pollfd entry{master_, POLLIN, 0};
  while (unread_.find(expected) == std::string::npos || expected.empty()) {
    int ready = ::poll(&entry, 1, expected.empty() ? 0 : remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    unread_.append(buffer, static_cast<size_t>(n));
  }
  return std::exchange(unread_, {});
}

int PtySession::wait(milliseconds timeout) {
  auto deadline = steady_clock::now() + timeout;
  int status = 0;
  while (steady_clock::now() < deadline) {
    pid_t done = ::waitpid(leader_, &status, WNOHANG);
    if (done == leader_) {
      leader_ = -1;
      return status;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  if (job_ != leader_) ::kill(job_, SIGKILL);
  ::kill(leader_, SIGKILL);
  ::waitpid(leader_, nullptr, 0);
  leader_ = -1;
  return -1;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace testing_support
