// The test binary's main. A run of it (ctest runs one test per run) is
// watched over by a supervising parent process, so that whatever ends a test
// (it passes, fails, crashes, hangs past its deadline, or the run is stopped
// by SIGTERM, SIGINT or SIGHUP) nothing it started outlives it:
// - the test runs with TMPDIR and TMUX_TMPDIR set to a directory of the run's
//   own, inside the TMPDIR it was given, which the supervisor removes at the
//   end (the TempDirs, tmux sockets and Python's temporary files go there);
// - the supervisor is the child subreaper of everything the test starts (tmux
//   servers, daemons, pty sessions and their jobs are reparented to it, not to
//   init) and ends with SIGKILL whatever of it is left;
// - LXORB_TEST_DEADLINE_SECONDS (set by ctest, a little below its own
//   timeout) bounds each test, and the run's start-up and tear-down around
//   it: past it the supervisor names the test as timed out and ends the run
//   itself, before ctest would kill it and leave the rest;
// - a run that ends on its own but leaves files in its directory or processes
//   running fails, naming them: tests clean up after themselves.
// A debugger attached, or LXORB_TEST_SUPERVISED in the environment (set for
// the test itself, so the binary run again by a test's child is not supervised
// twice), runs the tests directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSupervised = "LXORB_TEST_SUPERVISED";
constexpr const char* kDeadline = "LXORB_TEST_DEADLINE_SECONDS";
constexpr auto kLingering = std::chrono::seconds(2);  // for a process that is ending on its own

// In the test process: tells the supervisor which test runs, one line per
// event ("start Suite.Name", "end").
class TestReport : public testing::EmptyTestEventListener {
 public:
  explicit TestReport(int fd) : fd_(fd) {}
  void OnTestStart(const testing::TestInfo& test) override {
    say(std::string("start ") + test.test_suite_name() + "." + test.name() + "\n");
  }
  void OnTestEnd(const testing::TestInfo&) override { say("end\n"); }

 private:
  void say(const std::string& line) const {
    while (::write(fd_, line.data(), line.size()) < 0 && errno == EINTR) {
    }
  }
  int fd_;
};

int runTests(int argc, char** argv, int reportFd) {
  testing::InitGoogleTest(&argc, argv);
  if (reportFd >= 0) testing::UnitTest::GetInstance()->listeners().Append(new TestReport(reportFd));
  return RUN_ALL_TESTS();
}

bool debuggerAttached() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
  return false;
}

struct ProcessEntry {
  pid_t parent;
  char state;
  std::string command;
};

std::map<pid_t, ProcessEntry> processTable() {
  std::map<pid_t, ProcessEntry> table;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream statFile(entry.path() / "stat");
    std::string line;
    std::getline(statFile, line);
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = '?';
    long parent = 0;
    if (!(fields >> state >> parent)) continue;
    table[static_cast<pid_t>(std::atol(name.c_str()))] = {static_cast<pid_t>(parent), state,
                                                          line.substr(open + 1, close - open - 1)};
  }
  return table;
}

// The live processes below this one ("pid (command)"), zombies left out.
std::map<pid_t, std::string> descendants() {
  std::map<pid_t, ProcessEntry> table = processTable();
  std::map<pid_t, std::string> found;
  std::vector<pid_t> parents = {::getpid()};
  while (!parents.empty()) {
    pid_t parent = parents.back();
    parents.pop_back();
    for (const auto& [pid, entry] : table) {
      if (entry.parent != parent || found.count(pid)) continue;
      if (entry.state != 'Z') found[pid] = entry.command;
      parents.push_back(pid);
    }
  }
  return found;
}

void reapChildren(pid_t test, std::optional<int>& testStatus) {
  int status = 0;
  for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;)
    if (pid == test) testStatus = status;
}

// Ends every process below this one; those a killed one leaves are
// reparented here, so it goes on until none is left.
void endDescendants(pid_t test, std::optional<int>& testStatus) {
  for (int round = 0; round < 200; ++round) {
    reapChildren(test, testStatus);
    std::map<pid_t, std::string> left = descendants();
    if (left.empty()) return;
    for (const auto& [pid, command] : left) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string listed(const std::map<pid_t, std::string>& processes) {
  std::string text;
  for (const auto& [pid, command] : processes) text += " " + std::to_string(pid) + " (" + command + ")";
  return text;
}

std::string entriesOf(const std::filesystem::path& directory) {
  std::string text;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
    text += " " + entry.path().filename().string();
  return text;
}

std::optional<Clock::duration> deadlineFromEnvironment() {
  const char* value = std::getenv(kDeadline);
  if (!value || std::atof(value) <= 0) return std::nullopt;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::atof(value)));
}

// How a supervised run ended: its exit code, or the signal that stopped it
// (which the supervisor then ends by too).
struct Outcome {
  int exitCode = 0;
  int signal = 0;
};

class Supervisor {
 public:
  explicit Supervisor(const char* program) : program_(std::filesystem::path(program).filename().string()) {}
  Outcome run(int argc, char** argv);

 private:
  void armDeadline() {
    if (auto allowed = deadlineFromEnvironment()) deadline_ = Clock::now() + *allowed;
  }
  void readReports(int fd);
  Outcome cleanUp(const std::filesystem::path& directory, pid_t test, bool timedOut, int endingSignal);
  void say(const std::string& text) const { std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str()); }
  std::string currentTest() const { return test_.empty() ? "the run" : test_; }

  std::string program_;
  std::string unread_, test_;
  std::optional<Clock::time_point> deadline_;
  std::optional<int> testStatus_;
};

void Supervisor::readReports(int fd) {
  char chunk[4096];
  ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return;
  unread_.append(chunk, static_cast<size_t>(n));
  for (size_t end; (end = unread_.find('\n')) != std::string::npos; unread_.erase(0, end + 1)) {
    std::string line = unread_.substr(0, end);
    if (line.rfind("start ", 0) == 0)
      test_ = line.substr(6);
    else if (line == "end")
      test_ = "the run after " + test_;
    armDeadline();
  }
}

Outcome Supervisor::run(int argc, char** argv) {
  // The run's directory: others may enter it (as they may enter /tmp), for
  // the tests that run a program as an unprivileged user on their files.
  testing_support::TempDir directory(std::filesystem::temp_directory_path(), "lx_");
  ::chmod(directory.path().c_str(), 0755);
  ::setenv("TMPDIR", directory.path().c_str(), 1);
  ::setenv("TMUX_TMPDIR", directory.path().c_str(), 1);
  ::setenv(kSupervised, "1", 1);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  int reports[2];
  if (::pipe2(reports, O_CLOEXEC) != 0) return {runTests(argc, argv, -1), 0};

  sigset_t watched, before;
  sigemptyset(&watched);
  for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, signal);
  ::sigprocmask(SIG_BLOCK, &watched, &before);
  const pid_t supervisor = ::getpid();
  const pid_t test = ::fork();
  if (test == 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a supervisor killed outright takes the test along
    if (::getppid() != supervisor) ::_exit(1);
    ::close(reports[0]);
    std::exit(runTests(argc, argv, reports[1]));  // as main returns: the sanitizers' checks at exit run
  }
  ::close(reports[1]);
  ::signal(SIGPIPE, SIG_IGN);  // its reports may outlive the reader of its output (ctest stopped)
  if (test < 0) {
    say("cannot start the tests: " + std::string(std::strerror(errno)));
    return {1, 0};
  }
  int signals = ::signalfd(-1, &watched, SFD_CLOEXEC);
  armDeadline();

  int endingSignal = 0;
  bool timedOut = false;
  struct pollfd watches[2] = {{reports[0], POLLIN, 0}, {signals, POLLIN, 0}};
  while (!testStatus_ && !endingSignal && !timedOut) {
    int wait = -1;
    if (deadline_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) + 1 : 0;
    }
    int ready = ::poll(watches, 2, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && watches[0].revents) {
      if (watches[0].revents & POLLIN)
        readReports(reports[0]);
      else
        watches[0].fd = -1;  // the test closed its end: its exit comes next
    }
    if (ready > 0 && (watches[1].revents & POLLIN)) {
      signalfd_siginfo received{};
      if (::read(signals, &received, sizeof received) == sizeof received && received.ssi_signo != SIGCHLD)
        endingSignal = static_cast<int>(received.ssi_signo);
      reapChildren(test, testStatus_);
    }
    if (deadline_ && Clock::now() >= *deadline_) timedOut = true;
  }
  ::close(reports[0]);
  ::close(signals);
  return cleanUp(directory.path(), test, timedOut, endingSignal);
}

Outcome Supervisor::cleanUp(const std::filesystem::path& directory, pid_t test, bool timedOut, int endingSignal) {
  if (timedOut)
    say(currentTest() + " timed out after " + std::getenv(kDeadline) + " s");
  else if (endingSignal)
    say(currentTest() + " was stopped by SIG" + sigabbrev_np(endingSignal));
  else if (testStatus_ && WIFSIGNALED(*testStatus_))
    say(currentTest() + " ended by SIG" + sigabbrev_np(WTERMSIG(*testStatus_)));
  if (timedOut || endingSignal || (testStatus_ && WIFSIGNALED(*testStatus_))) {
    std::map<pid_t, std::string> running = descendants();
    endDescendants(test, testStatus_);
    say("ended:" + listed(running) + "; removed from TMPDIR:" + entriesOf(directory));
    if (endingSignal) return {1, endingSignal};
    return {timedOut ? 1 : 128 + WTERMSIG(*testStatus_), 0};
  }
  // Ended on its own: a process that is still there a moment later was left
  // running, and what is in the directory was left behind.
  Outcome outcome;
  if (testStatus_ && WIFEXITED(*testStatus_)) outcome.exitCode = WEXITSTATUS(*testStatus_);
  auto until = Clock::now() + kLingering;
  while (!descendants().empty() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reapChildren(test, testStatus_);
  }
  std::map<pid_t, std::string> running = descendants();
  endDescendants(test, testStatus_);
  std::string left = entriesOf(directory);
  if (!running.empty()) say(currentTest() + " left running:" + listed(running));
  if (!left.empty()) say(currentTest() + " left behind in TMPDIR:" + left);
  if (outcome.exitCode == 0 && (!running.empty() || !left.empty())) outcome.exitCode = 1;
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kSupervised) || debuggerAttached()) return runTests(argc, argv, -1);
  Outcome outcome = Supervisor(argv[0]).run(argc, argv);
  if (outcome.signal) {
    ::signal(outcome.signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, outcome.signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(outcome.signal);
  }
  return outcome.exitCode;
}
