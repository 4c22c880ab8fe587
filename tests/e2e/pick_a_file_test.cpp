// The example program pick_a_file as a user runs it: in a tmux pane, with its
// answer taken by the shell, and without a terminal or with arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TmuxPane;

TEST(PickAFileInTmux, ListsOnlyTheFilesAndPrintsTheOneChosenWhileItsOutputIsTaken) {
  if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TempDir fixture;
  fixture.write("A.DAT", "a");
  fixture.write("B.TXT", std::string(12345, 'b'));
  fixture.write("notes.txt", "n");
  fixture.makeDirectory("SUB");
  fixture.makeDirectory(".cache");  // hidden: it passes the scan's filter, yet is no file
  TmuxPane pane(fixture.path());
  std::string last;
  ASSERT_TRUE(pane.waitForPrompt(last)) << last;

  // Standard output is the shell's: the screen goes to standard error.
  const std::string run = "name=$('" LXORB_BINARY_DIR "/pick_a_file'); echo \"picked=[$name] status=$?\"";
  pane.typeText(run);
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(pane.waitForText("Pick a file", last)) << last;
  ASSERT_TRUE(pane.waitForText("NOTES.TXT", last)) << last;
  EXPECT_THAT(last, HasSubstr("C:\\  -  3 files"));
  EXPECT_THAT(last, Not(HasSubstr("SUB")));
  int sizeRow = 0;
  for (int row = 1; row <= 25 && sizeRow == 0; ++row)
    if (TmuxPane::row(last, row).find("B.TXT") != std::string::npos) sizeRow = row;
  EXPECT_THAT(TmuxPane::row(last, sizeRow), HasSubstr("12345")) << last;

  pane.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(pane.waitForText("picked=[B.TXT] status=0", last)) << last;
  ASSERT_TRUE(pane.waitForPrompt(last)) << last;
  EXPECT_THAT(last, Not(HasSubstr("Pick a file"))) << "the terminal's own screen is back";

  // A directory without files: said on standard error, with a failing status.
  pane.typeText("cd SUB && " + run);
  pane.sendKeys({"Enter"});
  ASSERT_TRUE(pane.waitForText("status=1", last)) << last;
  EXPECT_THAT(last, HasSubstr("pick_a_file: no files in the current directory"));
  EXPECT_THAT(last, HasSubstr("picked=[]"));
}

TEST(PickAFileProgram, AnswersHelpAndRefusesArgumentsOrAMissingTerminal) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* said;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: pick_a_file"},
      {{"SOMETHING"}, 2, "usage: pick_a_file"},
      {{}, 2, "needs a terminal"},
  };
  testing_support::TempDir fixture;
  fixture.write("A.TXT", "a");
  for (const Case& c : cases) {
    testing_support::ProgramOptions options;
    options.directory = fixture.path();
    options.arguments = c.arguments;
    testing_support::ProgramResult result = testing_support::runProgram("pick_a_file", options);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_THAT(result.output, HasSubstr(c.said));
    EXPECT_THAT(result.output, Not(HasSubstr("\x1b["))) << "no screen was drawn";
  }
}

}  // namespace
