// The built browse in a real terminal: tmux panes of 80 x 25 and of other
// sizes, driven with send-keys as a person would (the mouse as the terminal
// reports it, SGR sequences sent as they stand), each step checked on the
// captured pane.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/host/local_time.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TmuxPane;

// The bar of lists, menus and buttons: black on white.
constexpr const char* kBarColours = "\x1b[30m\x1b[47m";

// Runs browse inside a shell in a tmux pane, on a small fixture directory. A test calls
// startBrowse, sends keys or mouse reports, waits for text, and ends with leaveAndCheckTheShell.
// The waits store the screen in `last`, from which the helpers work out where to click or how far
// to move, so `last` must be current before they are called. An ASSERT in a helper ends that
// helper alone; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
class BrowseInTmuxTest : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running. The files made are the listing the tests
  // count on: four files and one directory.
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
  }

  // A shell in a pane of that size, then browse started from it, waiting on
  // its main menu.
  void openPane(int columns = 80, int rows = 25) {
    // Assigning a new pane destroys the one before it, so a test may call this repeatedly, as the
    // one on larger terminals does.
    pane = std::make_unique<TmuxPane>(fixture.path(), columns, rows);
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
    // The tests work with exact rows and columns, so a pane of another size, for instance one that
    // lost a row to a status line, must stop the test here.
    ASSERT_EQ(pane->format("pane_width") + "x" + pane->format("pane_height"),
              std::to_string(columns) + "x" + std::to_string(rows));
  }
  // `environment`: assignments before the command ("LC_TIME=C.UTF-8").
  void startBrowse(int columns = 80, int rows = 25, const std::string& environment = "") {
    ASSERT_NO_FATAL_FAILURE(openPane(columns, rows));
    // With no environment given the command merely starts with a blank. The quotes protect blanks
    // in the path of the build directory.
    pane->typeText(environment + " '" LXORB_BINARY_DIR "/browse'");
    pane->sendKeys({"Enter"});
    ASSERT_TRUE(pane->waitForText("File Browser", last)) << last;
    // This text is a menu item; waiting for it as well as for the title means the menu itself is
    // drawn before keys are sent.
    ASSERT_TRUE(pane->waitForText("Disk and machine", last)) << last;
  }

  // Leaves through the hot-key question and checks that the shell is back in
  // its normal mode, the mouse given back to the terminal.
  void leaveAndCheckTheShell() {
    // One Esc is sent, so browse must be on its main menu, or on its way there through keys sent
    // earlier. Some callers send the Esc that closes the listing without waiting for it.
    pane->sendKeys({"Escape"});
    ASSERT_TRUE(pane->waitForText("Leave the browser (Y/N)? [ ]", last)) << last;
    pane->sendKeys({"y"});
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
    EXPECT_THAT(last, Not(HasSubstr("File Browser")));
    EXPECT_EQ(pane->format("mouse_any_flag"), "0") << "mouse reports are off again";
    EXPECT_EQ(pane->format("mouse_sgr_flag"), "0");
    pane->typeText("stty -a");
    pane->sendKeys({"Enter"});
    // "speed" comes from stty's output. Waiting for it first makes sure that the prompt awaited
    // next is the one after the command, not the one it was typed at.
    ASSERT_TRUE(pane->waitForText("speed", last)) << last;
    ASSERT_TRUE(pane->waitForPrompt(last)) << last;
    EXPECT_TRUE(hasWord(last, "echo")) << last;
    EXPECT_TRUE(hasWord(last, "icanon")) << last;
  }

  // Goes from the main menu into Browse with the format `rights` buttons
  // right of Names.
  void openListing(int rights, const std::string& title) {
    // `rights` counts from the Names button: 0 gives "[FileName]", 1 adds the size, 2 adds date
    // and time. Enter works on the menu item under the bar, so the bar must be on Browse before
    // the key is sent.
    ASSERT_TRUE(waitForBarOn("Browse")) << "the bar on Browse first";
    pane->sendKeys({"Enter"});
    ASSERT_TRUE(pane->waitForText("[ Listing ]", last)) << last;
    for (int i = 0; i < rights; ++i) pane->sendKeys({"Right"});
    pane->sendKeys({"Enter"});
    ASSERT_TRUE(pane->waitForText(title, last)) << last;
  }

  // A word of the text between blanks (stty shows a flag that is off as "-flag").
  static bool hasWord(const std::string& text, const std::string& word) {
    // Whole words are compared, so neither "-echo" nor "echoe" passes for "echo".
    std::istringstream words(text);
    for (std::string w; words >> w;)
      if (w == word) return true;
    return false;
  }

  // Row of the pane on which a text stands first, 0 when nowhere.
  static int rowOf(const std::string& captured, const std::string& sought) {
    // Rows count from 1, which leaves 0 free for "nowhere". The limit of 60 lies above the tallest
    // pane used here, 50 rows.
    for (int row = 1; row <= 60; ++row)
      if (TmuxPane::row(captured, row).find(sought) != std::string::npos) return row;
    return 0;
  }
  // Column (1-based, in characters) of a text on a row of the pane.
  static int columnOf(const std::string& captured, int row, const std::string& sought) {
    std::string line = TmuxPane::row(captured, row);
    size_t at = line.find(sought);
    if (at == std::string::npos) return 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. For "║ab" and "a"
    // the match is at byte 3, but only the first of the three bytes before it counts, so the
    // column is 2. One cell per character is assumed.
    int column = 1;
    for (size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
  }

  // The texts under the bars of a capture with colours (each up to the next
  // colour change), joined by "|".
  static std::string barTextOf(const std::string& colours) {
    std::string texts;
    // Each search starts behind the colour code just found, so the loop moves forward. When no
    // further escape follows, the length becomes larger than the rest of the string and substr
    // takes everything to its end.
    for (size_t at = colours.find(kBarColours); at != std::string::npos; at = colours.find(kBarColours, at)) {
      at += std::string(kBarColours).size();
      texts += colours.substr(at, colours.find('\x1b', at) - at) + "|";
    }
    return texts;
  }
  // Waits until the bar is on the text; `last` is then a capture without colours.
  bool waitForBarOn(const std::string& text) {
    // The bar can be told from other text by its colours alone, so this capture includes them.
    // Menus, lists and buttons share those colours and several texts may be returned, hence a
    // search in them rather than a comparison.
    bool on = pane->waitFor([&](const std::string& p) { return barTextOf(p).find(text) != std::string::npos; }, last,
                            std::chrono::seconds(10), true);
    // Replaces the coloured capture, whose escape sequences would break the text searches and
    // column counts of the other helpers. It is done after a failed wait too, so that failure
    // messages stay readable.
    last = pane->capture();
    return on;
  }

  // The mouse as the terminal reports it: the left button pressed and let go
  // on a cell of the pane, or the wheel turned.
  void click(int row, int column) {
    // An SGR report gives the column before the row, the reverse of this function's parameters:
    // click(10, 20) sends "0;20;10", once with M for the press and once with m for the release.
    const std::string at = std::to_string(column) + ";" + std::to_string(row);
    pane->sendBytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  }
  // Button 64 is the wheel turned up, 65 turned down. A wheel notch has no release, so one report
  // ending in M is enough.
  void wheel(bool down, int row, int column) {
    pane->sendBytes(std::string("\x1b[<") + (down ? "65;" : "64;") + std::to_string(column) + ";" +
                    std::to_string(row) + "M");
  }
  // Clicks on the first place where a text stands.
  void clickOn(const std::string& text) {
    // The place is taken from `last`, not from a new capture. After a step that changes the
    // screen, a wait has to refresh it first, or the click lands where the text used to be.
    int row = rowOf(last, text);
    ASSERT_NE(row, 0) << text << "\n" << last;
    click(row, columnOf(last, row, text));
  }

  // Two clicks on a text, sent together.
  void doubleClickOn(const std::string& text) {
    // Both clicks go out in a single call, so that no time passes between them as it might between
    // two calls of clickOn.
    int row = rowOf(last, text);
    ASSERT_NE(row, 0) << text << "\n" << last;
    const std::string at = std::to_string(columnOf(last, row, text)) + ";" + std::to_string(row);
    const std::string click = "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
    pane->sendBytes(click + click);
  }

  // Moves the bar of a list to its first row (<Main menu>) with Home, then
  // down to the entry.
  void moveBarTo(const std::string& entry) {
    // Home gives a known starting point wherever the bar was. The distance is the difference of
    // two rows in the capture, so the entry must be on the visible part of the list, with one row
    // for each entry: an entry four rows below <Main menu> takes four Downs.
    pane->sendKeys({"Home"});
    ASSERT_TRUE(waitForBarOn("<Main menu>")) << last;
    int steps = rowOf(last, entry) - rowOf(last, "<Main menu>");
    ASSERT_GT(steps, 0) << entry << "\n" << last;
    for (int i = 0; i < steps; ++i) pane->sendKeys({"Down"});
    ASSERT_TRUE(waitForBarOn(entry)) << entry;
  }

  // Declared before the pane and therefore destroyed after it: the shell and browse, which work in
  // this directory, are ended first.
  testing_support::TempDir fixture;  // drive C: of the browser
  std::unique_ptr<TmuxPane> pane;
  // Written by the waits and read by clickOn, doubleClickOn and moveBarTo, which makes it part of
  // their input and not just material for failure messages.
  std::string last;  // the last capture
};

TEST_F(BrowseInTmuxTest, MenuMovesItsBarRemembersItAndLeavesOnlyThroughTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  // The counterpart of the check for "0" in leaveAndCheckTheShell, which would prove little if the
  // reports had never been switched on.
  EXPECT_EQ(pane->format("mouse_sgr_flag"), "1") << "browse asks for the mouse";
  ASSERT_TRUE(waitForBarOn("Browse"));

  // The bar moves: Down then Enter opens Find; Esc backs out of it.
  pane->sendKeys({"Down", "Enter"});
  ASSERT_TRUE(pane->waitForText("Pattern", last)) << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("Pattern") == std::string::npos; }, last)) << last;
  EXPECT_TRUE(waitForBarOn("Find")) << "the menu remembers its last item";

  // Esc asks; a key that is no answer keeps asking; N goes back to the menu,
  // and so does Esc.
  for (const char* no : {"n", "Escape"}) {
    pane->sendKeys({"Escape"});
    ASSERT_TRUE(pane->waitForText("Leave the browser (Y/N)? [ ]", last)) << last;
    // There is nothing to wait for after this key, as the question should stay as it is. Keys are
    // read in the order sent, so x is handled before the answer.
    pane->sendKeys({"x"});
    pane->sendKeys({no});
    ASSERT_TRUE(
        pane->waitFor([](const std::string& p) { return p.find("Leave the browser") == std::string::npos; }, last))
        << no << "\n"
        << last;
    // The question also vanishes when browse ends; the title shows that it is still running.
    EXPECT_THAT(last, HasSubstr("File Browser"));
  }
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, ListingOwnsTheScreenAndDeletesOnlyWithItsOwnKeyAndQuestion) {
  // A host name with a terminal control sequence in it: DOS sees it under an
  // alias, and nothing of it reaches the terminal as a command.
  fixture.write("\x1b]2;PWNED\x07.txt", "x");
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(1, "[FileName  -  Size]"));
  ASSERT_TRUE(pane->waitForText("DELME.TXT", last)) << last;
  EXPECT_THAT(last, HasSubstr("<DIR>"));
  // The sequence in the file name is the one that sets a terminal's title. Had it reached tmux
  // unchanged, the text would now be the pane's title.
  EXPECT_THAT(pane->format("pane_title"), Not(HasSubstr("PWNED")));
  // Nothing of the windows before it shows around the listing.
  for (const char* leftover : {"Current directory", "Disk and machine", "File Browser", "[ Listing ]"})
    EXPECT_THAT(last, Not(HasSubstr(leftover))) << leftover;
  int top = rowOf(last, "[FileName");
  // Both sides are byte positions in the same row: the first character that is not a blank, and
  // the upper left corner of the frame. They are equal when only blanks stand before the corner.
  EXPECT_EQ(TmuxPane::row(last, top).find_first_not_of(' '), TmuxPane::row(last, top).find("\u2554"))
      << "nothing left of the frame's corner";

  // Space marks and moves on; Enter opens the file under the bar, the marks
  // stay; Del asks, naming the marked file; No keeps the marks; Yes deletes.
  ASSERT_NO_FATAL_FAILURE(moveBarTo("DELME.TXT"));
  pane->sendKeys({"Space"});
  ASSERT_TRUE(pane->waitForText(">DELME.TXT", last)) << last;
  ASSERT_TRUE(waitForBarOn("KEEP.DAT")) << "the bar moved down";
  // The bar is on KEEP.DAT while DELME.TXT carries the mark. That Enter opens the former shows
  // that viewing follows the bar and not the marks.
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ KEEP.DAT ]", last)) << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ KEEP.DAT ]") == std::string::npos; }, last));
  ASSERT_TRUE(waitForBarOn("KEEP.DAT")) << "back on the file viewed";
  EXPECT_THAT(last, HasSubstr(">DELME.TXT"));

  for (const char* answer : {"n", "Escape"}) {
    pane->sendKeys({"DC"});
    ASSERT_TRUE(pane->waitForText("Delete DELME.TXT (Y/N)? [ ]", last)) << last;
    EXPECT_THAT(last, HasSubstr("Y yes   N or Esc no")) << "the bottom row names the question's keys";
    pane->sendKeys({answer});
    // The file is looked up on the disk after the question has gone, when the answer has been
    // handled; an earlier look could miss a deletion still to come.
    ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("(Y/N)") == std::string::npos; }, last));
    EXPECT_TRUE(std::filesystem::exists(fixture / "DELME.TXT")) << answer;
    ASSERT_TRUE(pane->waitForText(">DELME.TXT", last)) << "the marks are kept after " << answer;
  }
  // F8 must ask the same question as Del. The bar is still on KEEP.DAT, so the name in the
  // question comes from the mark.
  pane->sendKeys({"F8"});
  ASSERT_TRUE(pane->waitForText("Delete DELME.TXT (Y/N)? [ ]", last)) << last;
  pane->sendKeys({"y"});
  ASSERT_TRUE(pane->waitForText("Deleted DELME.TXT", last)) << last;
  // The listing comes back, scanned again.
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        // The message "Deleted DELME.TXT" contains the name too, so this waits until both the
        // message and the old entry are gone.
        return p.find("[FileName  -  Size]") != std::string::npos && p.find("DELME.TXT") == std::string::npos;
      },
      last))
      << last;
  EXPECT_FALSE(std::filesystem::exists(fixture / "DELME.TXT"));
  EXPECT_TRUE(std::filesystem::exists(fixture / "NOTES.TXT"));

  pane->sendKeys({"Escape"});
  // The title is matched without its closing bracket, so it fits the listing formats with more
  // columns as well.
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[FileName") == std::string::npos; }, last))
      << last;
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, ViewerPagesThroughATextFileAndTheWheelScrollsIt) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  ASSERT_TRUE(pane->waitForText("LONG.TXT", last)) << last;
  ASSERT_NO_FATAL_FAILURE(moveBarTo("LONG.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ LONG.TXT ]", last)) << last;
  EXPECT_THAT(last, HasSubstr("Line 001 of the long file"));
  // The viewer shows 21 lines at a time: 1 to 21 here, and 22 to 42 after PageDown.
  EXPECT_THAT(last, HasSubstr("Line 021 of the long file"));
  EXPECT_THAT(last, Not(HasSubstr("Line 022")));

  pane->sendKeys({"PageDown"});
  ASSERT_TRUE(pane->waitForText("Line 042 of the long file", last)) << last;
  EXPECT_THAT(last, Not(HasSubstr("Line 021")));
  for (int notch = 0; notch < 3; ++notch) wheel(true, 10, 20);
  ASSERT_TRUE(pane->waitForText("Line 045 of the long file", last)) << "the wheel scrolls down\n" << last;
  EXPECT_THAT(last, Not(HasSubstr("Line 024")));
  wheel(false, 10, 20);
  ASSERT_TRUE(pane->waitForText("Line 024 of the long file", last)) << "and up\n" << last;

  pane->sendKeys({"End"});
  ASSERT_TRUE(pane->waitForText("Line 100 of the long file", last)) << last;
  pane->sendKeys({"F10"});  // F10 backs out as Esc does
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        // Both conditions are needed: the viewer's title has to be gone and the listing drawn
        // again before the bar is looked for.
        return p.find("[ LONG.TXT ]") == std::string::npos && p.find("[FileName]") != std::string::npos;
      },
      last))
      << last;
  ASSERT_TRUE(waitForBarOn("LONG.TXT"));
  pane->sendKeys({"F10"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[FileName]") == std::string::npos; }, last))
      << last;
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, ViewerShowsRealFilesWholeSidewaysAndWithTabs) {
  // The loop stops at 155 bytes and the ending makes 176. With its two tabs expanded the line
  // takes 188 columns, more than twice the width of the screen.
  std::string wide = "a\tb\tc";
  while (wide.size() < 150) wide += " words";
  wide += " end of the wide line";
  fixture.write("WIDE.TXT", wide + "\r\nnext\r\n");
  std::string big;
  // The third line holds the byte 1Ah, which DOS programs often take as the end of a text. The
  // count of 5,000 lines expected below shows that the viewer reads on past it.
  for (int i = 1; i <= 5000; ++i) big += "Row " + std::to_string(i) + (i == 3 ? " \x1a after a Ctrl-Z" : "") + "\n";
  fixture.write("BIG.TXT", big);
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  ASSERT_NO_FATAL_FAILURE(moveBarTo("WIDE.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ WIDE.TXT ]", last)) << last;
  // Tab stops at every eighth column put seven blanks after a and after b. The row is kept because
  // scrolling sideways does not move the line up or down.
  int row = rowOf(last, "a       b       c words");
  ASSERT_NE(row, 0) << "tabs to the next multiple of 8\n" << last;
  EXPECT_THAT(TmuxPane::row(last, row), HasSubstr("\xc2\xbb\xe2\x95\x91")) << "» marks the cut, before the separator";
  EXPECT_THAT(last, HasSubstr("Lines 1-2 of 2"));
  for (int i = 0; i < 16; ++i) pane->sendKeys({"Right"});  // the fifteenth shows the end
  ASSERT_TRUE(pane->waitForText("end of the wide line", last)) << last;
  EXPECT_THAT(TmuxPane::row(last, row), HasSubstr("\xe2\x95\x91\xc2\xab")) << "« marks the text to the left";
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ WIDE.TXT ]") == std::string::npos; }, last));

  ASSERT_NO_FATAL_FAILURE(moveBarTo("BIG.TXT"));
  pane->sendKeys({"Enter"});
  // The title comes before the text and the frame's figures: the screen is
  // taken once the last of them is drawn.
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        return p.find("[ BIG.TXT ]") != std::string::npos && p.find("Lines 1-21 of") != std::string::npos;
      },
      last))
      << last;
  // Code page 437 draws the byte 1Ah as an arrow to the right, which is the character expected
  // here in UTF-8.
  EXPECT_THAT(last, HasSubstr("Row 3 \xe2\x86\x92 after a Ctrl-Z")) << "a Ctrl-Z is a character like another";
  EXPECT_THAT(last, HasSubstr("Lines 1-21 of 5,000"));
  pane->sendKeys({"End"});
  ASSERT_TRUE(pane->waitForText("Row 5000", last)) << last;
  // The last 21 lines of 5,000 begin at 5,000 - 21 + 1 = 4,980. PageUp then goes back 21 lines, to
  // 4,959-4,979.
  EXPECT_THAT(last, HasSubstr("Lines 4,980-5,000 of 5,000  100%"));
  pane->sendKeys({"PageUp"});
  ASSERT_TRUE(pane->waitForText("Lines 4,959-4,979 of 5,000", last)) << last;
  EXPECT_THAT(last, HasSubstr("Row 4959"));
  pane->sendKeys({"F10"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ BIG.TXT ]") == std::string::npos; }, last));
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, FindEditsAPatternAndListsTheMatches) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  pane->sendKeys({"Down", "Enter"});
  ASSERT_TRUE(pane->waitForText("Pattern", last)) << last;
  // The row of the field is fixed once, and the waits below look at this row alone, so a pattern
  // shown elsewhere on the screen cannot satisfy them.
  int fieldRow = rowOf(last, "Pattern");
  EXPECT_THAT(TmuxPane::row(last, fieldRow), HasSubstr("*.*"));

  // Backspace takes the last *, typing appends, Home and Del edit the start.
  pane->sendKeys({"BSpace"});
  pane->typeText("TXT");
  ASSERT_TRUE(pane->waitFor(
      [&](const std::string& p) { return TmuxPane::row(p, fieldRow).find("*.TXT") != std::string::npos; }, last))
      << last;
  // Home and Delete leave ".TXT" with the cursor at the start. The typed N must push the rest
  // along, giving "N.TXT"; overwriting would give "NTXT".
  pane->sendKeys({"Home", "Delete"});
  pane->typeText("N");
  ASSERT_TRUE(pane->waitFor(
      [&](const std::string& p) { return TmuxPane::row(p, fieldRow).find("N.TXT") != std::string::npos; }, last))
      << last;
  pane->sendKeys({"Home", "Delete"});
  pane->typeText("*");
  ASSERT_TRUE(pane->waitFor(
      [&](const std::string& p) { return TmuxPane::row(p, fieldRow).find("*.TXT") != std::string::npos; }, last))
      << last;

  pane->sendKeys({"Enter"});
  // The three are DELME.TXT, LONG.TXT and NOTES.TXT. KEEP.DAT has another extension.
  ASSERT_TRUE(pane->waitForText("[ 3 files match *.TXT ]", last)) << last;
  EXPECT_THAT(last, HasSubstr("NOTES.TXT"));
  EXPECT_THAT(last, HasSubstr("LONG.TXT"));
  EXPECT_THAT(last, Not(HasSubstr("KEEP.DAT")));

  ASSERT_NO_FATAL_FAILURE(moveBarTo("NOTES.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        // The title appears before the line figures, so both are awaited; the checks after this
        // read the figures from the same capture.
        return p.find("[ NOTES.TXT ]") != std::string::npos && p.find("Lines 1-") != std::string::npos;
      },
      last))
      << last;
  EXPECT_THAT(last, HasSubstr("Lines 1-3 of 3"));
  EXPECT_THAT(last, HasSubstr("third note"));
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ NOTES.TXT") == std::string::npos; }, last))
      << last;
  pane->sendKeys({"Escape"});  // out of the matches, to the menu
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("files match") == std::string::npos; }, last))
      << last;
  ASSERT_TRUE(waitForBarOn("Find"));
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, LongNamesAreShownAndAskedAboutWithTheAliasWhereTheyDoNotFit) {
  fixture.write("back_stage_notes.txt", "backstage\r\n");
  fixture.write("Holiday Photo.jpg", "jpeg");
  // The name has 71 characters. Its alias takes the first six letters without the blanks, in
  // capitals, then ~1 and the extension: ANAMEF~1.TXT.
  const std::string longest = "a name far too long to stand in any listing of this browser, surely.txt";
  fixture.write(longest, "long");
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(1, "[FileName  -  Size]"));
  ASSERT_TRUE(pane->waitForText("back_stage_notes.txt", last)) << last;
  EXPECT_THAT(last, HasSubstr("Holiday Photo.jpg"));
  // This name fits the listing, so its alias must not be shown in its place.
  EXPECT_THAT(last, Not(HasSubstr("BACK_S~1")));
  EXPECT_THAT(last, Not(HasSubstr(longest)));
  EXPECT_THAT(last, HasSubstr("ANAMEF~1.TXT")) << "the alias where the long name does not fit";

  ASSERT_NO_FATAL_FAILURE(moveBarTo("Holiday Photo.jpg"));
  pane->sendKeys({"DC"});
  ASSERT_TRUE(pane->waitForText("Delete Holiday Photo.jpg (Y/N)? [ ]", last)) << last;
  pane->sendKeys({"y"});
  // The question contains the name as well, so its absence means that the question is answered and
  // the listing drawn without the file.
  ASSERT_TRUE(
      pane->waitFor([](const std::string& p) { return p.find("Holiday Photo.jpg") == std::string::npos; }, last))
      << last;
  EXPECT_FALSE(std::filesystem::exists(fixture / "Holiday Photo.jpg"));

  ASSERT_NO_FATAL_FAILURE(moveBarTo("back_stage_notes.txt"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ back_stage_notes.txt ]", last)) << last;
  EXPECT_THAT(last, HasSubstr("backstage"));
  pane->sendKeys({"Escape"});
  // "backstage" without underscores occurs in the file's text but not in its name, so the wait
  // cannot be held up by the entry in the listing.
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("backstage") == std::string::npos; }, last));
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, Utf8TextIsShownInTheCodePageAndOtherTextByteForByte) {
  fixture.write("UTF8.TXT", "caf\xc3\xa9 \xe2\x86\x92 na\xc3\xafve \xe2\x82\xac 5\r\n");  // the euro sign has no glyph
  // E9h would begin a three-byte character in UTF-8, but a blank follows it, so the text cannot be
  // read as UTF-8.
  fixture.write("LATIN.TXT", "caf\xe9 latin\r\n");                                        // not UTF-8
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  ASSERT_TRUE(pane->waitForText("UTF8.TXT", last)) << last;
  ASSERT_NO_FATAL_FAILURE(moveBarTo("UTF8.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ UTF8.TXT ]", last)) << last;
  // The accented letters and the arrow exist in code page 437 and come back unchanged. The euro
  // sign becomes a black square.
  EXPECT_THAT(last, HasSubstr("caf\xc3\xa9 \xe2\x86\x92 na\xc3\xafve \xe2\x96\xa0 5")) << "the marker for the euro";
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ UTF8.TXT ]") == std::string::npos; }, last));
  ASSERT_NO_FATAL_FAILURE(moveBarTo("LATIN.TXT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ LATIN.TXT ]", last)) << last;
  EXPECT_THAT(last, HasSubstr("caf\xce\x98 latin")) << "byte E9h is code page 437's theta";
  // The first Esc closes the viewer, the second the listing. Neither is waited for; the Esc sent
  // by leaveAndCheckTheShell follows them and brings up the question.
  pane->sendKeys({"Escape"});
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, AFileDeletedFromTheShellIsSaidToBeGoneAndTheListingReadAgain) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  ASSERT_TRUE(pane->waitForText("NOTES.TXT", last)) << last;
  ASSERT_NO_FATAL_FAILURE(moveBarTo("NOTES.TXT"));
  // Removed behind the program's back after the bar was put on the entry, so that Enter acts on a
  // name that is still listed but no longer on the disk.
  std::filesystem::remove(fixture / "NOTES.TXT");
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("The file is gone", last)) << last;
  EXPECT_THAT(last, Not(HasSubstr("empty")));
  pane->sendKeys({"x"});
  ASSERT_TRUE(pane->waitFor(
      [](const std::string& p) {
        // The message gone and the listing back would also hold for the old list drawn again; the
        // missing name shows that the directory was read anew.
        return p.find("The file is gone") == std::string::npos && p.find("[FileName]") != std::string::npos &&
               p.find("NOTES.TXT") == std::string::npos;
      },
      last))
      << last;
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, KeysOfFileManagersWorkAcrossTheWholeListing) {
  // The loop makes 4,996 files; with the four files and the directory from SetUp that is 5,001
  // entries. At 500 to a page, ten pages are full and one entry is left for the eleventh.
  for (int i = 1000; i <= 5995; ++i)  // 5001 entries, SUB the last, alone on the eleventh page
    fixture.write("F" + std::to_string(i) + ".TXT", i == 5994 ? "the file sought\r\n" : "");
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  // Home and End in the main menu.
  pane->sendKeys({"End"});
  ASSERT_TRUE(waitForBarOn("Leave"));
  pane->sendKeys({"Home"});
  ASSERT_TRUE(waitForBarOn("Browse"));
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  ASSERT_TRUE(pane->waitForText("5001 entries, 1 to 500 shown", last)) << last;
  EXPECT_THAT(TmuxPane::row(last, 25), HasSubstr("F3 view"));
  EXPECT_THAT(TmuxPane::row(last, 25), HasSubstr("Esc F10 back")) << "the bottom row names F10";

  // End: the last entry of the directory, ten pages on, at once.
  pane->sendKeys({"End"});
  ASSERT_TRUE(pane->waitForText("5001 entries, 5001 to 5001 shown", last)) << last;
  ASSERT_TRUE(waitForBarOn("SUB/")) << "a directory is marked in the Names format";
  pane->sendKeys({"Up"});
  // Entry 5,000 is the last on the tenth page, which begins at 4,501. It is NOTES.TXT, as the
  // directory comes after the files.
  ASSERT_TRUE(pane->waitForText("4501 to 5000 shown", last)) << "Up goes back a page\n" << last;
  ASSERT_TRUE(waitForBarOn("NOTES.TXT"));
  // Typed letters find the entry, whichever page it is on; F3 views it.
  pane->typeText("f5994");
  ASSERT_TRUE(waitForBarOn("F5994.TXT")) << last;
  pane->sendKeys({"F3"});
  ASSERT_TRUE(pane->waitForText("[ F5994.TXT ]", last)) << last;
  EXPECT_THAT(last, HasSubstr("the file sought"));
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ F5994.TXT ]") == std::string::npos; }, last));
  ASSERT_TRUE(waitForBarOn("F5994.TXT")) << last;
  // F1000.TXT is the second entry, after DELME.TXT, so the search has to go from the tenth page
  // back to the first. The letters must also start a new search and not add to the "f5994" typed
  // before.
  pane->typeText("f1000");
  ASSERT_TRUE(pane->waitForText("1 to 500 shown", last)) << last;
  ASSERT_TRUE(waitForBarOn("F1000.TXT")) << last;
  pane->sendKeys({"Home"});
  ASSERT_TRUE(waitForBarOn("<Main menu>"));
  pane->sendKeys({"F10"});  // as the bottom row says: back
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[FileName]") == std::string::npos; }, last))
      << last;
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, EnterEnterGoesIntoADirectoryAndOpensItsFirstFile) {
  fixture.write("SUB/First.txt", "the first file inside\r\n");
  fixture.write("SUB/second.txt", "the second\r\n");
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  EXPECT_THAT(last, HasSubstr("Current directory " + fixture.path().string() + "  (C:\\)"));
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  ASSERT_TRUE(waitForBarOn("DELME.TXT")) << "the bar starts on the first entry";
  ASSERT_NO_FATAL_FAILURE(moveBarTo("SUB/"));
  pane->sendKeys({"Enter"});
  // The three entries are the way up and the two files written above.
  ASSERT_TRUE(pane->waitForText((fixture / "SUB").string() + "  (C:\\SUB\\*.*)  -  3 entries", last)) << last;
  EXPECT_THAT(last, HasSubstr("../"));
  // A lone dot between blanks would be the entry of the directory itself.
  EXPECT_EQ(rowOf(last, " .  "), 0) << "the directory itself is not offered\n" << last;
  // The bar passes over the way up and starts on the first file, so a second Enter opens it
  // without another key.
  ASSERT_TRUE(waitForBarOn("First.txt"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("the first file inside", last)) << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(waitForBarOn("First.txt"));
  // The way up stands directly above the first file, so one Up reaches it and Enter follows it to
  // the directory above.
  pane->sendKeys({"Up", "Enter"});  // .. : up, the bar on the directory left
  ASSERT_TRUE(pane->waitForText(fixture.path().string() + "  (C:\\*.*)", last)) << last;
  ASSERT_TRUE(waitForBarOn("SUB/"));
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, NamesTheCodePageCannotShowNeverLookAlike) {
  fixture.write("\xe5\x86\x99\xe7\x9c\x9f.txt", "photo\r\n");  // 写真.txt
  fixture.write("\xe6\x96\x87\xe6\x9b\xb8.txt", "text\r\n");   // 文書.txt
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(openListing(0, "[FileName]"));
  // Neither ideograph is in the code page, so both names show the same two squares. What follows
  // in parentheses has to tell them apart.
  const std::string marked = "\xe2\x96\xa0\xe2\x96\xa0.txt (";  // ■■.txt (
  ASSERT_TRUE(pane->waitForText(marked, last)) << last;
  const int first = rowOf(last, marked);
  auto nameOn = [&](int row) {
    std::string line = TmuxPane::row(last, row);
    size_t at = line.find(marked);
    // Cuts the name out of the row, from its first square to the closing parenthesis included. A
    // row without such a name gives an empty string, which the assertion below catches.
    return at == std::string::npos ? std::string() : line.substr(at, line.find(')', at) + 1 - at);
  };
  // The two names are expected on neighbouring rows. `one` is the upper and `other` the lower, and
  // the test deletes the lower.
  const std::string one = nameOn(first), other = nameOn(first + 1);
  ASSERT_FALSE(other.empty()) << last;
  EXPECT_NE(one, other);
  EXPECT_THAT(last, Not(HasSubstr("??")));
  ASSERT_NO_FATAL_FAILURE(moveBarTo(other));
  pane->sendKeys({"Enter"});
  // The full name with its parentheses is expected here and in the question below, so a user can
  // tell which of the two files is meant.
  ASSERT_TRUE(pane->waitForText("[ " + other + " ]", last)) << "the viewer names it the same way\n" << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(waitForBarOn(other));
  pane->sendKeys({"DC"});
  ASSERT_TRUE(pane->waitForText("Delete " + other + " (Y/N)? [ ]", last)) << last;
  pane->sendKeys({"y"});
  // The question holds the name too, so this waits for the answer to be handled as well as for the
  // entry to go.
  ASSERT_TRUE(pane->waitFor([&](const std::string& p) { return p.find(other) == std::string::npos; }, last)) << last;
  EXPECT_THAT(last, HasSubstr(one)) << "the other one is still there";
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, AttributeBarStaysOnTheAttributeToggledAndEscCancels) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  // Attributes is the fourth item of the menu, three below Browse, where the bar starts.
  for (int i = 0; i < 3; ++i) pane->sendKeys({"Down"});
  ASSERT_TRUE(waitForBarOn("Attributes"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("Attr]", last)) << last;
  ASSERT_NO_FATAL_FAILURE(moveBarTo("KEEP.DAT"));
  pane->sendKeys({"Enter"});
  ASSERT_TRUE(pane->waitForText("[ ] Hidden", last)) << last;
  // Right moves the bar one attribute on, to Hidden, and Enter toggles it.
  pane->sendKeys({"Right", "Enter"});
  ASSERT_TRUE(pane->waitForText("[x] Hidden", last)) << last;
  EXPECT_TRUE(waitForBarOn("Hidden")) << "the bar stays on the attribute toggled";
  pane->sendKeys({"Escape"});  // cancels: nothing is saved
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[x] Hidden") == std::string::npos; }, last));
  ASSERT_TRUE(pane->waitForText("Attr]", last)) << last;
  // The row shows the attributes as on the disk: the single A and no sign of Hidden, though its
  // box was ticked before Esc.
  EXPECT_THAT(TmuxPane::row(last, rowOf(last, "KEEP.DAT")), HasSubstr("_____A"));
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, EscAndF10BackOutOfAboutWhileItsTextScrolls) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  for (const char* back : {"Escape", "F10"}) {
    SCOPED_TRACE(back);
    // Clicks by way of `last`, which shows the main menu both times: first from startBrowse, then
    // from the wait that ends the loop.
    ASSERT_NO_FATAL_FAILURE(clickOn("About"));
    ASSERT_TRUE(pane->waitForText("[ About ]", last)) << last;
    pane->sendKeys({"x"});  // the banner gives way to the text
    ASSERT_TRUE(pane->waitForText("[ About browse ]", last)) << last;
    EXPECT_THAT(TmuxPane::row(last, 25), HasSubstr("Esc F10 back"));
    pane->sendKeys({back});
    ASSERT_TRUE(pane->waitFor(
        [](const std::string& p) {
          // The two blanks after the word pick out the menu item; "Browse" alone would also be
          // found in "File Browser".
          return p.find("About browse") == std::string::npos && p.find("Browse  ") != std::string::npos;
        },
        last, std::chrono::milliseconds(1500)))
        << "back at once, not at the text's end\n"
        << last;
  }
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, ClicksChooseMenuItemsButtonsAndListRows) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  ASSERT_NO_FATAL_FAILURE(clickOn("Browse  "));
  ASSERT_TRUE(pane->waitForText("[ Listing ]", last)) << last;
  ASSERT_NO_FATAL_FAILURE(clickOn("Sizes"));
  ASSERT_TRUE(pane->waitForText("[FileName  -  Size]", last)) << last;
  // The first click on a row moves the bar, and a second one, with the bar already there, opens
  // the file. waitForBarOn between them refreshes `last` for the next click.
  ASSERT_NO_FATAL_FAILURE(clickOn("NOTES.TXT"));
  ASSERT_TRUE(waitForBarOn("NOTES.TXT")) << "a click on a row moves the bar there";
  EXPECT_THAT(last, Not(HasSubstr("[ NOTES.TXT ]")));
  ASSERT_NO_FATAL_FAILURE(clickOn("NOTES.TXT"));
  ASSERT_TRUE(pane->waitForText("[ NOTES.TXT ]", last)) << "a click on the bar's row opens it\n" << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ NOTES.TXT ]") == std::string::npos; }, last));
  // A double click opens a row the bar is not on, however the two clicks
  // fall between the program's looks at the mouse.
  ASSERT_NO_FATAL_FAILURE(doubleClickOn("KEEP.DAT"));
  ASSERT_TRUE(pane->waitForText("[ KEEP.DAT ]", last)) << "a double click opens the row\n" << last;
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[ KEEP.DAT ]") == std::string::npos; }, last));
  // The same rule applies to the entry that leads back: the first click puts the bar on it, the
  // second chooses it.
  ASSERT_NO_FATAL_FAILURE(clickOn("<Main menu>"));
  ASSERT_NO_FATAL_FAILURE(clickOn("<Main menu>"));
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("[FileName") == std::string::npos; }, last));
  ASSERT_NO_FATAL_FAILURE(clickOn("Disk and machine"));
  ASSERT_TRUE(pane->waitForText("Verify after write", last)) << last;
  pane->sendKeys({"x"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

TEST_F(BrowseInTmuxTest, FiguresTheHostKnowsBetterThanDosAreShownToo) {
  // The host's figures beside the DOS ones, which stop at 2 GiB.
  std::filesystem::space_info space = std::filesystem::space(fixture.path());
  // LC_ALL would override LC_TIME if the test's surroundings had set it; an empty value counts as
  // not set.
  ASSERT_NO_FATAL_FAILURE(startBrowse(80, 25, "LC_ALL= LC_TIME=C.UTF-8"));
  ASSERT_NO_FATAL_FAILURE(clickOn("Disk and machine"));
  ASSERT_TRUE(pane->waitForText("Disk space", last)) << last;
  EXPECT_THAT(last, Not(HasSubstr(" 0 bytes used")));
  // What must be shown depends on the disk the test runs on, so the check is made for large disks
  // alone. The suffix is needed because 2 << 30 does not fit a 32-bit int.
  if (space.capacity >= (2ull << 30)) {
    EXPECT_THAT(last, HasSubstr("2 GiB or more in all"));
    EXPECT_THAT(last, ::testing::AnyOf(HasSubstr("used: not known"), HasSubstr("used: at least")));
  }
  const int host = rowOf(last, "Host disk");
  ASSERT_NE(host, 0) << last;
  std::string total;
  // Collects the digits after the label, nine characters long, passing over blanks and commas and
  // stopping at anything else: "Host disk  1,234,567 bytes" gives "1234567".
  for (char c : TmuxPane::row(last, host).substr(TmuxPane::row(last, host).find("Host disk") + 9))
    if (c >= '0' && c <= '9')
      total += c;
    else if (c != ',' && c != ' ')
      break;
  EXPECT_LE(std::stoull(total), space.capacity);
  // Together with the check above, the figure shown may fall short of the capacity by less than 64
  // KiB but never exceed it, which leaves room for rounding down.
  EXPECT_GT(std::stoull(total) + 64 * 1024, space.capacity) << "the whole disk";
  EXPECT_THAT(TmuxPane::row(last, host + 1), HasSubstr(" bytes free ("));
  pane->sendKeys({"x"});
  ASSERT_TRUE(pane->waitFor([](const std::string& p) { return p.find("Host disk") == std::string::npos; }, last));

  // Dates as the user's locale writes them; the C locale says nothing of the
  // user, and gets the ISO form.
  const std::time_t when = pc::localMoment(2024, 1, 15, 13, 45, 11);  // an odd second: DOS would have shown 10
  // The first element sets the time of last access, the second that of last change.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (fixture / "NOTES.TXT").c_str(), times, 0), 0);
  const char* iso = "2024-01-15  13:45:11";
  pane->sendKeys({"Home"});  // the menu's bar from Disk and machine back to Browse
  ASSERT_NO_FATAL_FAILURE(openListing(2, "[FileName  -  Size  -  Date  -  Time]"));
  ASSERT_TRUE(pane->waitForText("NOTES.TXT", last)) << last;
  EXPECT_THAT(TmuxPane::row(last, rowOf(last, "NOTES.TXT")), HasSubstr(iso)) << last;
  pane->sendKeys({"Escape"});
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

// The terminal sizes a user tries: larger ones centre the screen (and the
// mouse follows it), a smaller one shows the notice and drops the keys.
TEST_F(BrowseInTmuxTest, ALargerTerminalCentresTheScreenAndClicksFollowIt) {
  struct Size {
    int columns, rows;
  };
  for (Size size : {Size{100, 30}, Size{150, 50}, Size{80, 25}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    ASSERT_NO_FATAL_FAILURE(startBrowse(size.columns, size.rows));
    // Half of the spare rows and columns go before the screen, rounded down. For 100 x 30 the top
    // is 5 / 2 + 1 = 3 and the left edge 20 / 2 + 1 = 11; for 150 x 50 they are 13 and 36; for 80
    // x 25 both are 1.
    const int top = (size.rows - 25) / 2 + 1, left = (size.columns - 80) / 2 + 1;
    EXPECT_EQ(rowOf(last, "browse  -  a file browser"), top) << last;
    // The title begins one column inside the screen's left edge.
    EXPECT_EQ(columnOf(last, top, "browse  -  a file browser"), left + 1) << last;
    EXPECT_EQ(rowOf(last, "Enter choose"), top + 24) << "the key hints on the screen's last row";
    // The place is computed from the captured pane, so the click carries the coordinates of the
    // larger terminal and browse has to subtract the margins itself.
    ASSERT_NO_FATAL_FAILURE(clickOn("Disk and machine"));
    ASSERT_TRUE(pane->waitForText("Verify after write", last)) << "a click at the centred place\n" << last;
    pane->sendKeys({"x"});
    ASSERT_TRUE(
        pane->waitFor([](const std::string& p) { return p.find("Verify after write") == std::string::npos; }, last));
    ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
  }
}

TEST_F(BrowseInTmuxTest, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
  ASSERT_NO_FATAL_FAILURE(startBrowse());
  // The question is opened before the pane shrinks, so that the y sent later would end the program
  // if it were taken as an answer.
  pane->sendKeys({"Escape"});
  ASSERT_TRUE(pane->waitForText("Leave the browser (Y/N)? [ ]", last)) << last;
  pane->resize(70, 20);
  ASSERT_TRUE(pane->waitForText("the terminal is 70 \xc3\x97 20", last)) << last;
  pane->sendKeys({"y"});  // unseen: dropped, not an answer
  pane->sendKeys({"Down", "Enter"});
  // A dropped key changes nothing that could be waited for, so the test gives browse half a second
  // in which a wrongly accepted key would show its effect.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(pane->waitForPrompt(last, std::chrono::milliseconds(200))) << "browse did not leave\n" << last;
  pane->resize(80, 25);
  ASSERT_TRUE(pane->waitForText("Leave the browser (Y/N)? [ ]", last)) << "still asking\n" << last;
  pane->sendKeys({"n"});
  ASSERT_TRUE(
      pane->waitFor([](const std::string& p) { return p.find("Leave the browser") == std::string::npos; }, last));
  // Had the Down and Enter been kept and handled after the question, the bar would have left
  // Browse or another window would be open.
  ASSERT_TRUE(waitForBarOn("Browse")) << "the bar did not move unseen";
  ASSERT_NO_FATAL_FAILURE(leaveAndCheckTheShell());
}

}  // namespace
