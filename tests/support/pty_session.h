#pragma once
// A child process whose standard input is the slave side of a new
// pseudo-terminal, as a program started from a shell has: the test drives the
// terminal from the master side, reads the slave's mode, and talks with the
// child over a pipe. Every wait is bounded.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

class PtySession {
 public:
  // What runs in the child; its return value is the exit code. `toParent` is
  // the pipe end for messages; the parent's messages come on `fromParent`.
  struct Child {
    int toParent;
    int fromParent;
    void say(char message) const;
    // The next message from the parent, or 0 after `timeout`.
    char hear(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  };
  using Body = std::function<int(const Child&)>;

  // `asJob`: the child runs as a job of a shell (its own process group, in the
  // foreground, below a session leader) so that it can be stopped by SIGTSTP;
  // otherwise it is the session leader itself.
  explicit PtySession(Body body, bool asJob = false);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return job_; }  // the process running the body
  int master() const { return master_; }
  termios slaveMode() const;
  const termios& originalMode() const { return original_; }

  void say(char message) const;
  // The next message from the child, or 0 after `timeout`.
  char hear(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void type(const std::string& bytes) const;
  // What the child wrote to the terminal since the last call, waiting up to
  // `timeout` until it contains `expected`.
  std::string output(const std::string& expected = "", std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Waits for the process started (the session leader) to end and returns its
  // wait status; -1 when it did not end within `timeout` (it is killed).
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  pid_t leader_ = -1;
  pid_t job_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  termios original_{};
  std::string unread_;
};

// Field-wise equality of two terminal modes (flags, control characters, speeds).
bool sameMode(const termios& a, const termios& b);

}  // namespace testing_support
