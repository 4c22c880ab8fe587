// The built lx_orb, run as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramResult;

ProgramResult runIn(const testing_support::TempDir& dir, std::vector<std::string> arguments) {
  ProgramOptions options;
  options.directory = dir.path();
  options.arguments = std::move(arguments);
  return testing_support::runLxOrb(options);
}

TEST(LxOrbProgram, WithoutArgumentPrintsBannerAndUsage) {
  testing_support::TempDir dir;
  ProgramResult run = runIn(dir, {});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("LX_ORB  -  puts each matching file"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("USAGE:  LX_ORB <Filename.ext> Wild Cards (*) ok\n"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b["), std::string::npos) << "no colours when output is no terminal";
}

TEST(LxOrbProgram, WithArgumentAnnouncesTheRun) {
  testing_support::TempDir dir;
  ProgramResult run = runIn(dir, {"*.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("Processing specified directory\n"), std::string::npos) << run.output;
}

TEST(LxOrbProgram, ErrorStopEndsNonZeroWithOneLine) {
  testing_support::TempDir dir;
  ProgramResult run = runIn(dir, {":X"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("invalid argument"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("LX_ORB  -"), std::string::npos);
}

TEST(LxOrbProgram, OverlongCommandLineIsRefusedClearly) {
  testing_support::TempDir dir;
  ProgramResult run = runIn(dir, {std::string(130, 'A')});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("at most 126"), std::string::npos) << run.output;
}

}  // namespace
