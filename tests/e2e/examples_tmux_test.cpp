// The example programs contact_card and view_a_file as a user runs them: in a
// tmux pane, keys typed, the shell's own screen back at the end with the exit
// status that tells what happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TmuxPane;

// Each test types a command into the pane's shell, waits for text on the screen, sends keys and
// waits again, and the checks read the screen left in `last`. The typed line holds a literal
// status=$?, so a wait for status=0 matches the shell's answer and not the echoed command.
// `fixture` is declared before `pane` because members are destroyed in reverse order: the pane
// goes first, then the directory it was started in.
class ExampleInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    pane = std::make_unique<TmuxPane>(fixture.path());
    // A skip or a failed assertion here keeps the test body from running, so the tests use `pane`
    // without a null check.
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
  }
  void run(const std::string& commandLine) { pane->typeLine(commandLine); }
  testing_support::TempDir fixture;
  std::unique_ptr<TmuxPane> pane;
  std::string last;
};

TEST_F(ExampleInTmux, ContactCardEditsAFieldAndPrintsTheCardItSaves) {
  run("'" LXORB_BINARY_DIR "/contact_card' Ada > card.txt; echo \"status=$?\"");
  ASSERT_TRUE(pane->waitForText("Contact card", last)) << last;
  EXPECT_THAT(last, HasSubstr("Name:   Ada"));
  pane->sendKeys({"Down", "Enter"});  // Phone
  ASSERT_TRUE(pane->waitForText("Phone:", last)) << last;
  pane->typeText("555 0100");
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("Phone:  555 0100", last)) << last;
  pane->sendKeys({"Down", "Down", "Down", "Enter"});  // Done
  ASSERT_TRUE(pane->waitForText("Discard", last)) << last;
  pane->sendKeys({"Enter"});  // Save
  ASSERT_TRUE(pane->waitForText("status=0", last)) << last;
  EXPECT_THAT(last, Not(HasSubstr("Contact card"))) << "the terminal's own screen is back";
  EXPECT_EQ(testing_support::TempDir::read(fixture / "card.txt"), "Name: Ada\nPhone: 555 0100\nE-mail: \n");
}

TEST_F(ExampleInTmux, ContactCardLeftWithEscSavesNothing) {
  run("'" LXORB_BINARY_DIR "/contact_card' > card.txt; echo \"status=$?\"");
  ASSERT_TRUE(pane->waitForText("Contact card", last)) << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitForText("Leave without saving? (Y/N) [ ]", last)) << last;
  pane->sendKeys({"x"});  // neither: asked again
  pane->sendKeys({"y"});
  ASSERT_TRUE(pane->waitForText("status=1", last)) << last;
  EXPECT_THAT(last, HasSubstr("contact_card: not saved"));
  // The shell creates card.txt for the redirection before the program starts, so an unsaved card
  // leaves an empty file.
  EXPECT_EQ(testing_support::TempDir::read(fixture / "card.txt"), "");
}

TEST_F(ExampleInTmux, ViewAFileScrollsThroughTheFileUntilEsc) {
  std::string lines;
  for (int k = 1; k <= 40; ++k)
    lines += "line " + std::to_string(k) +
             (k == 2 ? "\tGr\xc3\xbc\xc3\x9f"
                       "e"
                     : "") +
             "\r\n";
  fixture.write("LINES.TXT", lines);
  // Typed in lower case, so the upper-case title awaited next cannot come from the echoed command.
  run("'" LXORB_BINARY_DIR "/view_a_file' lines.txt; echo \"status=$?\"");
  ASSERT_TRUE(pane->waitForText(" LINES.TXT ", last)) << last;
  EXPECT_THAT(last, HasSubstr("line 2  Grüße")) << "UTF-8 shown in code page 437, the tab as blanks";
  EXPECT_THAT(last, HasSubstr("line 22"));
  EXPECT_THAT(last, Not(HasSubstr("line 23")));
  pane->sendKeys({"PageDown"});
  ASSERT_TRUE(pane->waitForText("line 23", last)) << last;
  pane->sendKeys({"End"});
  ASSERT_TRUE(pane->waitForText("line 40", last)) << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitForText("status=0", last)) << last;
  EXPECT_THAT(last, Not(HasSubstr("LINES.TXT ═"))) << "the terminal's own screen is back";

  // Both runs share one screen, so the wait is for status=1, which the first run did not print.
  run("'" LXORB_BINARY_DIR "/view_a_file' MISSING.TXT; echo \"status=$?\"");
  ASSERT_TRUE(pane->waitForText("status=1", last)) << last;
  EXPECT_THAT(last, HasSubstr("view_a_file: no file MISSING.TXT"));
}

}  // namespace
