// The test binary's supervisor (support/test_main.cpp), seen from outside:
// the binary is run on a case that starts a tmux pane, a pty session and a
// child program with a TempDir open, then hangs (in the test or in the run's
// tear-down), crashes, is stopped, or ends leaving a file and a process
// behind. Whatever the ending, afterwards its TMPDIR is empty and none of the
// processes lives; the ending is named.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "pty_session.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::PtySession;
using testing_support::TempDir;
using testing_support::TmuxPane;

// Names the ending of the hidden case; it is registered only when set.
constexpr const char* kCaseVariable = "LXORB_TEST_SUPERVISOR_CASE";

pid_t startSleeper() {
  pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

// The hidden case: it prints the processes it started ("started: PID ...")
// and ends as its name says.
class SupervisedCase : public testing::Test {
 public:
  explicit SupervisedCase(std::string ending) : ending_(std::move(ending)) {}

  void TestBody() override {
    TempDir dir;
    dir.write("open.txt", "a file of a test that does not end well\n");
    std::vector<pid_t> started;
    std::optional<TmuxPane> pane;
    if (TmuxPane::tmuxAvailable()) {
      pane.emplace(dir.path());
      started.push_back(std::stoi(pane->format("pid")));       // the server
      started.push_back(std::stoi(pane->format("pane_pid")));  // its shell
    }
    PtySession session(
        [](const PtySession::Child&) {
          for (;;) ::pause();
          return 0;
        },
        true);
    started.push_back(session.pid());
    started.push_back(startSleeper());
    std::string line = "started:";
    for (pid_t pid : started) line += " " + std::to_string(pid);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    if (ending_ == "leave") {
      // Passes, but a file in TMPDIR and the sleeper are left.
      std::ofstream(std::filesystem::temp_directory_path() / "forgotten.txt") << "never removed\n";
      return;
    }
    if (ending_ == "hang_after") return;  // the sleeper is left, and the tear-down hangs
    if (ending_ == "crash") {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      std::abort();
    }
    for (;;) ::pause();  // "hang" and "stop"
  }

 private:
  std::string ending_;
};

// A tear-down of the run that never ends.
class HangingTearDown : public testing::Environment {
 public:
  void TearDown() override {
    for (;;) ::pause();
  }
};

[[maybe_unused]] const bool kHiddenCaseRegistered = [] {
  const char* ending = std::getenv(kCaseVariable);
  if (!ending) return false;
  std::string name = ending;
  testing::RegisterTest("SupervisedCase", ending, nullptr, nullptr, __FILE__, __LINE__,
                        [name]() -> testing::Test* { return new SupervisedCase(name); });
  if (name == "hang_after") testing::AddGlobalTestEnvironment(new HangingTearDown);
  return true;
}();

bool lives(pid_t pid) {
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(statFile, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<pid_t> startedProcesses(const std::string& output) {
  std::vector<pid_t> pids;
  size_t at = output.find("started:");
  if (at == std::string::npos) return pids;
  std::istringstream line(output.substr(at + 8, output.find('\n', at) - at - 8));
  for (pid_t pid; line >> pid;) pids.push_back(pid);
  return pids;
}

struct Ending {
  const char* name;
  const char* deadline;  // LXORB_TEST_DEADLINE_SECONDS of the run
  bool stopped;          // sent SIGTERM once it has started everything
  int exitCode;          // -1 when it ends by a signal
  std::vector<std::string> reported;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class TestSupervisorTest : public testing::TestWithParam<Ending> {};

TEST_P(TestSupervisorTest, WhateverEndsTheTestNothingItStartedIsLeft) {
  const Ending& ending = GetParam();
  TempDir tmp;
  ProgramOptions options;
  options.directory = "/";
  options.arguments = {std::string("--gtest_filter=SupervisedCase.") + ending.name};
  options.environment = {
      {"TMPDIR", tmp.path().string()}, {kCaseVariable, ending.name}, {"LXORB_TEST_DEADLINE_SECONDS", ending.deadline}};
  bool sent = false;
  options.onOutput = [&](const std::string& output, pid_t supervisor) {
    if (ending.stopped && !sent && output.find("started:") != std::string::npos) {
      ::kill(supervisor, SIGTERM);
      sent = true;
    }
  };
  ProgramResult result = testing_support::runProgram("lx_orb_tests", options);

  std::vector<pid_t> started = startedProcesses(result.output);
  ASSERT_GE(started.size(), 2u) << result.output;
  EXPECT_EQ(result.exitCode, ending.exitCode) << result.output;
  EXPECT_EQ(result.signal, ending.exitCode == -1 ? SIGTERM : 0) << result.output;
  for (const std::string& report : ending.reported) EXPECT_NE(result.output.find(report), std::string::npos) << report;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "left in TMPDIR after the run:\n" << result.output;
  for (pid_t pid : started) {
    EXPECT_FALSE(lives(pid)) << pid << " still lives:\n" << result.output;
    ::kill(pid, SIGKILL);  // should it live, it is not left to the next test
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TestSupervisorTest,
    testing::Values(
        Ending{"hang", "3", false, 1, {"SupervisedCase.hang timed out after 3 s", "removed from TMPDIR: test_"}},
        Ending{"crash",
               "60",
               false,
               128 + SIGABRT,
               {"SupervisedCase.crash ended by SIGABRT", "removed from TMPDIR: test_"}},
        Ending{"hang_after", "3", false, 1, {"the run after SupervisedCase.hang_after timed out after 3 s"}},
        Ending{"stop", "60", true, -1, {"SupervisedCase.stop was stopped by SIGTERM"}},
        Ending{"leave", "60", false, 1, {"left running: ", " (sleep)", "left behind in TMPDIR: forgotten.txt"}}),
    [](const testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

}  // namespace
