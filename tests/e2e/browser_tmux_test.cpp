// The built browse in a real terminal: an 80 x 25 tmux pane, driven with
// send-keys as a person would, each step checked on the captured pane. One
// test per family of the toolkit: menu, pick list, viewer, line editor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

using testing_support::TmuxPane;

class BrowseInTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string longText;
    for (int line = 1; line <= 100; ++line) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", line);
      longText += std::string("Line ") + number + " of the long file\r\n";
    }
    fixture.write("LONG.TXT", longText);
    fixture.write("NOTES.TXT", "first note\r\nsecond note\r\nthird note\r\n");
    fixture.write("DELME.TXT", "to be deleted\r\n");
    fixture.write("KEEP.DAT", "data");
    fixture.makeDirectory("SUB");
    pane = std::make_unique<TmuxPane>(fixture.path());
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
    ASSERT_EQ(pane->format("pane_width") + "x" + pane->format("pane_height"), "80x25");
  }

  // Starts browse from the shell and waits for its main menu.
  void startBrowse() {
    pane->typeText("'" LXORB_BINARY_DIR "/browse'");
    pane->sendKeys({"Enter"});
    ASSERT_TRUE(pane->waitForText("File Browser", last)) << last;
    ASSERT_TRUE(pane->waitForText("Disk and machine", last)) << last;
  }

  // Leaves through the hot-key question and checks that the shell is back in
  // its normal mode.
  void leaveAndCheckTheShell() {
    pane->sendKeys({"Escape"});
    ASSERT_TRUE(pane->waitForText("Leave the browser (Y/N)? [ ]", last)) << last;
    pane->sendKeys({"y"});
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
    EXPECT_THAT(last, ::testing::Not(::testing::HasSubstr("File Browser")));
    pane->typeText("stty -a");
    pane->sendKeys({"Enter"});
    ASSERT_TRUE(pane->waitForText("speed", last)) << last;
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
    EXPECT_TRUE(hasWord(last, "echo")) << last;
    EXPECT_TRUE(hasWord(last, "icanon")) << last;
  }

  // A word of the text between blanks (stty shows a flag that is off as "-flag").
  static bool hasWord(const std::string& text, const std::string& word) {
    std::istringstream words(text);
    for (std::string w; words >> w;)
      if (w == word) return true;
    return false;
  }

  // Row of the pane on which a text stands first, 0 when nowhere.
  static int rowOf(const std::string& captured, const std::string& sought) {
    for (int row = 1; row <= 25; ++row)
      if (TmuxPane::row(captured, row).find(sought) != std::string::npos) return row;
    return 0;
  }

  // Moves the bar of a list from its first row (<Main menu>) to the entry.
  void moveBarTo(const std::string& entry) {
    int steps = rowOf(last, entry) - rowOf(last, "<Main menu>");
    ASSERT_GT(steps, 0) << entry << "\n" << last;
    for (int i = 0; i < steps; ++i) pane->sendKeys({"Down"});
  }

  testing_support::TempDir fixture;  // drive C: of the browser
  std::unique_ptr<TmuxPane> pane;
  std::string last;                  // the last capture
};

TEST_F(BrowseInTmuxTest, MenuMovesItsBarAndLeavesOnlyThroughTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  int browseRow = rowOf(last, "  Browse"), findRow = rowOf(last, "  Find");
  ASSERT_GT(findRow, browseRow);
  std::string colours = pane->capture(true);
  std::string browseLine = TmuxPane::row(colours, browseRow), findLine = TmuxPane::row(colours, findRow);
  EXPECT_NE(browseLine.substr(0, browseLine.find("Browse")), findLine.substr(0, findLine.find("Find")))
      << "the bar stands out in colour";

  // The bar moves: Down then Enter opens Find.
  pane->sendKeys({"Down", "Enter"});
  ASSERT_TRUE(pane->waitForText("Pattern", last)) << last;
  pane->sendKeys({"Escape"});  // clears the field
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("*.*") == std::string::npos; }, last)) << last;
  pane->sendKeys({"Enter"});  // an empty pattern goes back
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("Pattern") == std::string::npos; }, last))
      << last;

  // Esc asks; a key that is no answer keeps asking; N goes back to the menu.
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitForText("Leave the browser (Y/N)? [ ]", last)) << last;
  pane->sendKeys({"x"});
  pane->sendKeys({"n"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("Leave the browser") == std::string::npos; },
                            last))
      << last;
  EXPECT_THAT(last, ::testing::HasSubstr("File Browser"));
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, ListingMarksAndDeletesAFile) {
  // A host name with a terminal control sequence in it: DOS sees it under an
  // alias, and nothing of it reaches the terminal as a command.
  fixture.write("\x1b]2;PWNED\x07.txt", "x");
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  pane->sendKeys({"Enter"});  // Browse
  ASSERT_TRUE(pane->waitForText("[ Listing ]", last)) << last;
  pane->sendKeys({"Right", "Enter"});  // names and sizes
  ASSERT_TRUE(pane->waitForText("[FileName  -  Size]", last)) << last;
  ASSERT_TRUE(pane->waitForText("DELME.TXT", last)) << last;
  EXPECT_THAT(last, ::testing::HasSubstr("<DIR>"));
  EXPECT_THAT(pane->format("pane_title"), ::testing::Not(::testing::HasSubstr("PWNED")));

  ASSERT_NO_FATAL_FAILURE(moveBarTo("DELME.TXT"));
  pane->sendKeys({"Space"});
  ASSERT_TRUE(pane->waitForText(">DELME.TXT", last)) << last;
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("Delete 1 file (Y/N)? [ ]", last)) << last;
  EXPECT_TRUE(std::filesystem::exists(fixture / "DELME.TXT"));
  pane->sendKeys({"y"});
  ASSERT_TRUE(pane->waitForText("Deleted DELME.TXT", last)) << last;
  // The listing comes back, scanned again.
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        return p.find("[FileName  -  Size]") != std::string::npos && p.find("DELME.TXT") == std::string::npos;
      },
      last))
      << last;
  EXPECT_FALSE(std::filesystem::exists(fixture / "DELME.TXT"));
  EXPECT_TRUE(std::filesystem::exists(fixture / "NOTES.TXT"));
  EXPECT_THAT(last, ::testing::HasSubstr("NOTES.TXT"));

  pane->sendKeys({"Enter"});  // <Main menu>: the bar starts on it
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[FileName") == std::string::npos; }, last))
      << last;
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, ViewerPagesThroughATextFile) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ Listing ]", last)) << last;
  pane->sendKeys({"Enter"});  // names only
  ASSERT_TRUE(pane->waitForText("[FileName]", last)) << last;
  ASSERT_TRUE(pane->waitForText("LONG.TXT", last)) << last;
  ASSERT_NO_FATAL_FAILURE(moveBarTo("LONG.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ LONG.TXT ]", last)) << last;
  EXPECT_THAT(last, ::testing::HasSubstr("Line 001 of the long file"));
  EXPECT_THAT(last, ::testing::HasSubstr("Line 021 of the long file"));
  EXPECT_THAT(last, ::testing::Not(::testing::HasSubstr("Line 022")));

  pane->sendKeys({"PageDown"});
  ASSERT_TRUE(pane->waitForText("Line 042 of the long file", last)) << last;
  EXPECT_THAT(last, ::testing::HasSubstr("Line 022 of the long file"));
  EXPECT_THAT(last, ::testing::Not(::testing::HasSubstr("Line 021")));

  pane->sendKeys({"End"});
  ASSERT_TRUE(pane->waitForText("Line 100 of the long file", last)) << last;
  pane->sendKeys({"Up"});
  ASSERT_TRUE(pane->waitForText("Line 079 of the long file", last)) << last;
  EXPECT_THAT(last, ::testing::Not(::testing::HasSubstr("Line 100")));

  pane->sendKeys({"Escape"});  // back to the listing
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        return p.find("[ LONG.TXT ]") == std::string::npos && p.find("[FileName]") != std::string::npos;
      },
      last))
      << last;
  pane->sendKeys({"Home", "Enter"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[FileName]") == std::string::npos; }, last))
      << last;
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, FindEditsAPatternAndListsTheMatches) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  pane->sendKeys({"Down", "Enter"});
  ASSERT_TRUE(pane->waitForText("Pattern", last)) << last;
  int fieldRow = rowOf(last, "Pattern");
  EXPECT_THAT(TmuxPane::row(last, fieldRow), ::testing::HasSubstr("*.*"));

  // Backspace takes the last *, typing appends, Home and Del edit the start.
  pane->sendKeys({"BSpace"});
  pane->typeText("TXT");
  ASSERT_TRUE(pane->waitFor([&](const std::string& p) { return TmuxPane::row(p, fieldRow).find("*.TXT") != std::string::npos; },
                            last))
      << last;
  pane->sendKeys({"Home", "Delete"});
  pane->typeText("N");
  ASSERT_TRUE(pane->waitFor([&](const std::string& p) { return TmuxPane::row(p, fieldRow).find("N.TXT") != std::string::npos; },
                            last))
      << last;
  pane->sendKeys({"Home", "Delete"});
  pane->typeText("*");
  ASSERT_TRUE(pane->waitFor([&](const std::string& p) { return TmuxPane::row(p, fieldRow).find("*.TXT") != std::string::npos; },
                            last))
      << last;

  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ 3 files match *.TXT ]", last)) << last;
  EXPECT_THAT(last, ::testing::HasSubstr("NOTES.TXT"));
  EXPECT_THAT(last, ::testing::HasSubstr("LONG.TXT"));
  EXPECT_THAT(last, ::testing::Not(::testing::HasSubstr("KEEP.DAT")));

  ASSERT_NO_FATAL_FAILURE(moveBarTo("NOTES.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ NOTES.TXT: 3 lines ]", last)) << last;
  EXPECT_THAT(last, ::testing::HasSubstr("third note"));
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ NOTES.TXT") == std::string::npos; }, last))
      << last;
  pane->sendKeys({"Home", "Enter"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("files match") == std::string::npos; }, last))
      << last;
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

}  // namespace
