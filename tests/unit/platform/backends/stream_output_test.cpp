// The stream backend's output: progress on standard output, error messages on
// standard error, and where both reach one terminal, in the order printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/backends/stream_backend.h"
#include "platform/machine/machine_assembly.h"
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

}  // namespace
