// The built lx_orb, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace {

struct ProgramRun {
  std::string output;
  int exitCode;
};

ProgramRun runProgram(const std::filesystem::path& directory, const std::string& arguments) {
  std::string command = "cd '" + directory.string() + "' && '" LXORB_BINARY_DIR "/lx_orb' " + arguments + " 2>&1 </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ProgramRun run{"", -1};
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) run.output.append(chunk.data(), n);
  int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(LxOrbProgram, WithoutArgumentPrintsBannerAndUsage) {
  testing_support::TempDir dir;
  ProgramRun run = runProgram(dir.path(), "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("LX_ORB  -  puts each matching file"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("USAGE:  LX_ORB <Filename.ext> Wild Cards (*) ok\n"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b["), std::string::npos) << "no colours when output is no terminal";
}

TEST(LxOrbProgram, WithArgumentAnnouncesTheRun) {
  testing_support::TempDir dir;
  ProgramRun run = runProgram(dir.path(), "'*.txt'");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("Processing specified directory\n"), std::string::npos) << run.output;
}

TEST(LxOrbProgram, ErrorStopEndsNonZeroWithOneLine) {
  testing_support::TempDir dir;
  ProgramRun run = runProgram(dir.path(), "':X'");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("invalid argument"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("LX_ORB  -"), std::string::npos);
}

TEST(LxOrbProgram, OverlongCommandLineIsRefusedClearly) {
  testing_support::TempDir dir;
  ProgramRun run = runProgram(dir.path(), std::string(130, 'A'));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("at most 126"), std::string::npos) << run.output;
}

}  // namespace
