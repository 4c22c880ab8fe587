// The stream backend's output: progress on standard output, error messages on
// standard error, and where both reach one terminal, in the order printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/backends/stream_backend.h"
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
