// The built browse started without a terminal, as from a script or in CI: it
// must say why it does not start instead of waiting for keys that never come.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramResult;

TEST(BrowseProgram, WithoutATerminalOrWithArgumentsItSaysWhyAndEnds) {
  testing_support::TempDir dir;
  ProgramOptions options;
  options.directory = dir.path();
  ProgramResult plain = testing_support::runProgram("browse", options);
  EXPECT_EQ(plain.exitCode, 2);
  EXPECT_NE(plain.output.find("needs a terminal"), std::string::npos) << plain.output;
  EXPECT_EQ(plain.output.find("\x1b["), std::string::npos) << "no screen was drawn";

  options.arguments = {"SOMETHING"};
  ProgramResult withArgument = testing_support::runProgram("browse", options);
  EXPECT_EQ(withArgument.exitCode, 2);
  EXPECT_NE(withArgument.output.find("usage: browse"), std::string::npos) << withArgument.output;
}

}  // namespace
