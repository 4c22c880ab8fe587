// The guide to the screen routines (docs/screen-guide.md) is what its program
// writes by running them: a routine that draws otherwise, or a guide edited
// by hand, fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_run.h"
#include "temp_dir.h"

namespace {

TEST(ScreenGuide, TheGuideIsWhatTheRoutinesDrawToday) {
  testing_support::TempDir where;
  testing_support::ProgramOptions options;
  options.directory = where.path();
  options.errorsApart = true;
  const testing_support::ProgramResult result = testing_support::runProgram("screen_guide", options);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const std::string committed =
      testing_support::TempDir::read(std::filesystem::path(LXORB_SOURCE_DIR) / "docs" / "screen-guide.md");
  EXPECT_EQ(result.output, committed)
      << "docs/screen-guide.md is not what the routines draw: write it again with build/screen_guide > "
         "docs/screen-guide.md and look at what changed";
}

}  // namespace
