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

// DOS passes 126 characters of command line: a blank and the argument.
TEST(LxOrbProgram, ACommandLineOfMoreThan126CharactersIsRefusedClearly) {
  testing_support::TempDir dir;
  ProgramResult longest = runIn(dir, {std::string(125, 'A')});
  EXPECT_EQ(longest.exitCode, 0) << longest.output;
  EXPECT_NE(longest.output.find("Processing specified directory\n"), std::string::npos) << longest.output;
  ProgramResult tooLong = runIn(dir, {std::string(126, 'A')});
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_EQ(tooLong.output, "lx_orb: the command line is 127 characters long; DOS passes at most 126\n");
}

TEST(LxOrbProgram, AnswersHelpAndVersionBeforeTheMachineStarts) {
  testing_support::TempDir dir;
  struct Case {
    const char* argument;
    const char* begins;
  } cases[] = {{"--help", "Usage: lx_orb PATTERN\n"}, {"--version", "lx_orb 1.0.0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ProgramOptions options;
    options.directory = dir.path();
    options.arguments = {c.argument};
    options.errorsApart = true;
    ProgramResult run = testing_support::runLxOrb(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.starts_with(c.begins)) << run.output;
    EXPECT_EQ(run.output.find("LX_ORB"), std::string::npos) << "no banner: the machine did not start";
    EXPECT_EQ(run.errors, "");
  }
  ProgramResult help = runIn(dir, {"--help"});
  EXPECT_NE(help.output.find("Quote the pattern"), std::string::npos) << help.output;
}

TEST(LxOrbProgram, APatternTheShellExpandedIsRefused) {
  testing_support::TempDir dir;
  dir.write("A.TXT", "a\n");
  dir.write("B.TXT", "b\n");
  dir.makeDirectory("SUB");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* errors;
    const char* output;  // a part of standard output
  } cases[] = {
      {{"A.TXT", "B.TXT"}, 2, "lx_orb: the shell expanded the pattern; quote it: lx_orb '*.TXT'\n", ""},
      {{"A.TXT", "B.TXT", "SUB"}, 2, "lx_orb: the shell expanded the pattern; quote it: lx_orb '*.TXT'\n", ""},
      // Other lists keep their meaning: one DOS argument of several words.
      {{"A.TXT", "MISSING.TXT"}, 0, "", "\n 0 files processed\n"},
      {{"--help", "A.TXT"}, 0, "", "\n 0 files processed\n"},
      {{"A.TXT"}, 0, "", "  A.TXT  added, stored, 2 bytes\n\n 1 files processed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    ProgramOptions options;
    options.directory = dir.path();
    options.arguments = c.arguments;
    options.errorsApart = true;
    ProgramResult run = testing_support::runLxOrb(options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.errors, c.errors);
    if (*c.output == '\0')
      EXPECT_EQ(run.output, "");
    else
      EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
}

}  // namespace
