// The built browse started without a terminal, as from a script or in CI: it
// must say why it does not start instead of waiting for keys that never come.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct ProgramRun {
  std::string output;
  int exitCode;
};

ProgramRun runBrowse(const std::string& arguments) {
  std::string command = "'" LXORB_BINARY_DIR "/browse' " + arguments + " </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ProgramRun run{"", -1};
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) run.output.append(chunk.data(), n);
  int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(BrowseProgram, WithoutATerminalOrWithArgumentsItSaysWhyAndEnds) {
  ProgramRun plain = runBrowse("");
  EXPECT_EQ(plain.exitCode, 2);
  EXPECT_NE(plain.output.find("needs a terminal"), std::string::npos) << plain.output;
  EXPECT_EQ(plain.output.find("\x1b["), std::string::npos) << "no screen was drawn";

  ProgramRun withArgument = runBrowse("SOMETHING");
  EXPECT_EQ(withArgument.exitCode, 2);
  EXPECT_NE(withArgument.output.find("usage: browse"), std::string::npos) << withArgument.output;
}

}  // namespace
