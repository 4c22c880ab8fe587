// The stream backend: progress on standard output, error messages on standard
// error, and where both reach one terminal, in the order printed; keys typed
// on the terminal reach the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/backends/stream_backend.h"
#include "platform/guest/pc.h"
#include "platform/machine/machine_assembly.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace {

std::string readAll(int fd) {
  std::string out;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

// Prints a run's kind of lines: a partial progress line, then an error, and
// blank lines (held back until what follows them) before an error and last.
void printMixed(int outputFd, int errorFd) {
  testing_support::TempDir drive;
  pc::MachineConfig config;
  config.startDirectory = drive.path();
  config.backend = std::make_unique<pc::StreamBackend>(outputFd, errorFd);
  pc::AssembledMachine machine(std::move(config));
  pc::Console& console = machine.console();
  console.print("progress", true);
  console.print("", true);
  console.print("failed", true, pc::ConsoleStream::Error);
  console.print("partial ", false);
  console.print("error", true, pc::ConsoleStream::Error);
  console.print("rest", true);
  console.print("", true);
}

TEST(StreamOutput, ErrorsGoToTheirOwnStreamInTheOrderPrinted) {
  int output[2], errors[2];
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(errors), 0);
  printMixed(output[1], errors[1]);
  ::close(output[1]);
  ::close(errors[1]);
  EXPECT_EQ(readAll(output[0]), "progress\n\npartial rest\n\n");
  EXPECT_EQ(readAll(errors[0]), "failed\nerror\n");

  int shared[2];  // both on one terminal
  ASSERT_EQ(::pipe(shared), 0);
  printMixed(shared[1], shared[1]);
  ::close(shared[1]);
  EXPECT_EQ(readAll(shared[0]), "progress\n\nfailed\npartial error\nrest\n\n");
}

// What a terminal gets: colours unless NO_COLOR holds anything, and no escape
// sequence at all (colours, the progress line drawn over itself) where TERM
// is dumb or not set.
TEST(StreamOutput, TheTerminalsWishesAreKept) {
  struct Case {
    const char* term;     // nullptr: not set
    const char* noColor;  // nullptr: not set
    bool colours, progress;
  } cases[] = {
      {"xterm", nullptr, true, true},  {"xterm", "", true, true},        {"xterm", "1", false, true},
      {"dumb", nullptr, false, false}, {nullptr, nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
    testing_support::PtySession session([&](const testing_support::PtySession::Child&) {
      c.term ? ::setenv("TERM", c.term, 1) : ::unsetenv("TERM");
      c.noColor ? ::setenv("NO_COLOR", c.noColor, 1) : ::unsetenv("NO_COLOR");
      testing_support::TempDir drive;
      pc::MachineConfig config;
      config.startDirectory = drive.path();
      config.backend = std::make_unique<pc::StreamBackend>(0, 2);  // the terminal is standard input
      pc::AssembledMachine machine(std::move(config));
      machine.console().setColours(14, 0);
      machine.console().print("yellow", true);
      machine.backend().progressLine("  BIG.TXT  37%");
      machine.backend().progressLine("");
      machine.console().print("end", true);
      return 0;
    });
    const std::string shown = session.output("end");
    EXPECT_EQ(shown.find("\x1b[0;93m") != std::string::npos, c.colours) << shown;
    EXPECT_EQ(shown.find("37%") != std::string::npos, c.progress) << shown;
    if (!c.colours && !c.progress) {
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    }
    EXPECT_NE(shown.find("yellow"), std::string::npos) << shown;
    session.wait();
  }
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using testing_support::PtySession;

// Polls keys as the libraries do until `count` have come or time is up.
std::string pollKeys(size_t count, std::chrono::milliseconds limit) {
  std::string keys;
  auto deadline = std::chrono::steady_clock::now() + limit;
  size_t got = 0;
  while (got < count && std::chrono::steady_clock::now() < deadline) {
    std::string key = pc::pollKey();
    if (!key.empty()) {
      keys += key;
      ++got;
    }
  }
  return keys;
}

std::unique_ptr<pc::Machine> streamMachine(const testing_support::TempDir& drive) {
  pc::MachineConfig config;
  config.startDirectory = drive.path();
  config.backend = std::make_unique<pc::StreamBackend>(::open("/dev/null", O_WRONLY));
  return std::make_unique<pc::AssembledMachine>(std::move(config));
}

TEST(StreamKeyboard, TypedKeysArriveDecodedWithoutEchoAndCtrlCEndsTheRun) {
  testing_support::TempDir drive;
  PtySession session([&](const PtySession::Child& child) {
    auto machine = streamMachine(drive);
    child.say('T');
    std::string keys = pollKeys(4, 5s);
    // Left, é, x, then the Esc typed alone, once its delay has passed.
    std::string expected = std::string("\0K", 2) +
                           "\x82"
                           "x\x1b";
    if (keys != expected) {
      std::fprintf(stderr, "keys: %zu bytes\n", keys.size());
      return 1;
    }
    child.say('K');
    pollKeys(1, 10s);  // until Ctrl-C ends the run
    return 2;
  });
  ASSERT_EQ(session.hear(), 'T');
  session.type("\x1b[D\xc3\xa9x\x1b");
  ASSERT_EQ(session.hear(), 'K');
  EXPECT_EQ(session.output(), "") << "nothing echoed";
  session.type("\x03");
  int status = session.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(testing_support::sameMode(session.slaveMode(), session.originalMode()));
}

TEST(StreamKeyboard, AnEscTypedWhileTheProgramWasBusyIsTheNextPollsKey) {
  // The program reads nothing while it works (an archive being written); the
  // one poll after it must give the Esc, or a whole further job would start.
  testing_support::TempDir drive;
  PtySession session([&](const PtySession::Child& child) {
    auto machine = streamMachine(drive);
    child.say('R');
    if (child.hear() != 'E') return 1;
    std::this_thread::sleep_for(200ms);
    return pc::pollKey() == "\x1b" ? 0 : 3;
  });
  ASSERT_EQ(session.hear(), 'R');
  session.type("\x1b");
  session.say('E');
  int status = session.wait();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the poll after the busy time gave no Esc";
}

TEST(StreamKeyboard, TheTerminalIsRawWhileTheMachineRuns) {
  testing_support::TempDir drive;
  PtySession session([&](const PtySession::Child& child) {
    auto machine = streamMachine(drive);
    child.say('R');
    if (child.hear() != 'n') return 1;
    machine.reset();
    child.say('E');
    return child.hear() == 'x' ? 0 : 1;
  });
  ASSERT_EQ(session.hear(), 'R');
  termios running = session.slaveMode();
  EXPECT_FALSE(running.c_lflag & (ICANON | ECHO));
  session.say('n');
  ASSERT_EQ(session.hear(), 'E');
  EXPECT_TRUE(testing_support::sameMode(session.slaveMode(), session.originalMode()));
  session.say('x');
  EXPECT_EQ(session.wait(), 0);
}

TEST(StreamKeyboard, WithoutATerminalThePollFindsNoKey) {
  testing_support::TempDir drive;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    auto machine = streamMachine(drive);
    bool none = true;
    for (int i = 0; i < 5; ++i) none = none && pc::pollKey().empty();
    ::_exit(none ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
