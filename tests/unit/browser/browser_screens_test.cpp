// The screens of the browser on a headless PC, driven by scripted keys. A
// script that runs out while a screen waits ends in HeadlessTimeout, which
// lets a test look at the screen at that point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "biosutil.h"
#include "browser.h"
#include "browser_fixture.h"
#include "directory_listing.h"
#include "host_directory.h"
#include "platform/guest/pc.h"
#include "platform/hardware/keyboard.h"
#include "platform/host/local_time.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---- Main menu -------------------------------------------------------------

TEST_F(BrowserTest, MainMenuShowsHeadingItemsAndDirectoryWithTheBarOnBrowse) {
  runUntilScriptEnds(browser::runBrowser);
  EXPECT_THAT(screen(), HasSubstr("File Browser"));
  for (const char* item : {"Browse", "Find", "Disk and machine", "Attributes", "About", "Leave"})
    EXPECT_NE(rowOf(std::string("  ") + item), 0) << item;
  EXPECT_THAT(screenRow(3), HasSubstr("Current directory " + drive.path().string() + "  (C:\\)"));
  int browseRow = rowOf("  Browse");
  int column = static_cast<int>(screenRow(browseRow).find("  Browse")) + 1;
  EXPECT_EQ(attributeAt(browseRow, column), kHighlightAttribute);
  EXPECT_NE(attributeAt(rowOf("  Find"), column), kHighlightAttribute);
}

TEST_F(BrowserTest, HomeAndEndMoveTheMainMenusBarAsInTheLists) {
  keys({kEnd});
  runUntilScriptEnds(browser::runBrowser);
  EXPECT_THAT(barText(), HasSubstr("Leave"));

  start();
  headless->setIdleLimit(5000);
  keys({kDown, kDown, kHome});
  runUntilScriptEnds(browser::runBrowser);
  EXPECT_THAT(barText(), HasSubstr("Browse"));
  EXPECT_EQ(chimes(), 0);
}

TEST_F(BrowserTest, LeavingAsksFirstAndOnlyYesEnds) {
  // Esc asks; x chimes and asks again; N goes back to the menu; the Leave
  // item (Up from the first item) asks again, and Y ends.
  keys({kEsc});
  letters("xn");
  keys({kUp, kEnter});
  letters("y");
  runToEnd(browser::runBrowser);
  EXPECT_EQ(chimes(), 1);
}

TEST_F(BrowserTest, LeaveQuestionIsAHotKeyMenuAboveTheMainMenu) {
  keys({kEsc});
  runUntilScriptEnds(browser::runBrowser);
  EXPECT_NE(rowOf("Leave the browser (Y/N)? [ ]"), 0);
  EXPECT_NE(rowOf("The shell comes back."), 0);
}

// ---- Every window gives back the screen beneath it ---------------------------

struct ScreenCase {
  const char* name;
  void (*screenFunction)();
  std::function<void()> script;  // keys that leave the screen
};

TEST_F(BrowserTest, EveryScreenGivesBackTheScreenBeneathIt) {
  drive.write("NOTES.TXT", "one\r\ntwo\r\n");
  const ScreenCase cases[] = {
      {"browse", browser::browseDirectory,
       [this] {
         keys({kEnter, kEsc});
       }},
      {"find", browser::findFiles, [this] { keys({kEsc}); }},
      {"disk and machine", browser::showDiskAndMachine, [this] { letters("x"); }},
      {"attributes", browser::changeAttributes, [this] { keys({kEsc}); }},
      {"about", browser::showAbout,
       [this] {
         letters("x");
         headless->pause(400);  // the text scrolls to its end first
         letters("q");
       }},
      {"leave question", [] { browser::confirmLeave(); }, [this] { letters("n"); }},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    headless->setIdleLimit(5000);
    // A screen of every character in changing colours, as a caller might leave it.
    for (int16_t row = 1; row <= kScreenRows; ++row) {
      Text line;
      for (int column = 0; column < kScreenColumns; ++column) line += text::byteChar((row * 80 + column) % 256);
      int16_t column = 1, attribute = static_cast<int16_t>(row * 9 % 128);
      WriteDirect(line, row, column, attribute);
    }
    ScreenBuffer before(2001), after(2001);
    SaveScreen(before);
    c.script();
    runToEnd(c.screenFunction);
    SaveScreen(after);
    EXPECT_EQ(before, after);
  }
}

// ---- Browse ------------------------------------------------------------------

class BrowseTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    drive.write("A.TXT", "alpha\r\n");
    drive.write("B.TXT", "beta\r\n");
    drive.write("C.TXT", "gamma\r\n");
  }
};

TEST_F(BrowseTest, FormatBarChoosesTheListingColumns) {
  struct Case {
    int rights;
    const char* title;
  };
  for (Case c : {Case{0, "[FileName]"}, Case{1, "[FileName  -  Size]"},
                 Case{3, "[FileName  -  Size  -  Date  -  Time  -  Attr]"}}) {
    start();
    headless->setIdleLimit(5000);
    for (int i = 0; i < c.rights; ++i) keys({kRight});
    keys({kEnter});
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_THAT(screen(), HasSubstr(c.title)) << c.rights;
    EXPECT_THAT(screenRow(2), HasSubstr("(C:\\*.*)  -  3 entries")) << c.rights;
  }
}

TEST_F(BrowseTest, ListingStartsWithTheWayBackThenTheEntries) {
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  int back = rowOf("<Main menu>");
  ASSERT_NE(back, 0);
  EXPECT_EQ(rowOf("A.TXT"), back + 1);
  EXPECT_EQ(rowOf("C.TXT"), back + 3);
  EXPECT_THAT(screenRow(2), HasSubstr("3 entries"));
}

TEST_F(BrowseTest, AClickMovesTheBarAndAClickOnTheBarOrADoubleClickOpens) {
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  const int row = rowOf("B.TXT"), column = static_cast<int>(screenRow(row).find("B.TXT")) + 1;
  ASSERT_NE(row, 0);

  struct Case {
    std::vector<int> clicks;  // presses of each click, the program looking between clicks
    bool opens;
  };
  for (const Case& c : {Case{{1}, false}, Case{{1, 1}, true}, Case{{2}, true}, Case{{3}, true}}) {
    start();
    headless->setIdleLimit(5000);
    keys({kEnter});
    for (int presses : c.clicks) headless->click(row, column, presses);
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_EQ(rowOf("[ B.TXT ]") != 0, c.opens) << c.clicks.size() << " clicks, " << c.clicks.back() << " presses";
    if (!c.opens) {
      EXPECT_EQ(attributeAt(row, column), kHighlightAttribute) << "a single click moves the bar to the row";
    }
  }
}

TEST_F(BrowseTest, KeysMoveAcrossThePagesAsIfTheListingWereOne) {
  // 3 + 600 files, pages of 500: entry 500, the last of page 1, is F1496.TXT.
  for (int i = 0; i < 600; ++i) drive.write("F" + std::to_string(1000 + i) + ".TXT", "");
  struct Case {
    const char* name;
    std::vector<pc::Key> script;  // after the format bar's Enter
    const char* typed;            // then typed, then the keys after
    std::vector<pc::Key> after;
    const char* shown;
    const char* bar;
  };
  const Case cases[] = {
      {"End goes to the last entry of the directory", {kEnd}, "", {}, "501 to 603 shown", "F1599.TXT"},
      {"Home to the first row of all", {kEnd, kHome}, "", {}, "1 to 500 shown", "<Main menu>"},
      {"Down from a page's last entry", {}, "F1496", {kDown}, "501 to 603 shown", "F1497.TXT"},
      {"Up from a page's first entry", {}, "F1497", {kUp}, "1 to 500 shown", "F1496.TXT"},
      {"PgDn past a page's end", {}, "F1490", {kPgDn}, "501 to 603 shown", "F1509.TXT"},
      {"a name on another page", {}, "F155", {}, "501 to 603 shown", "F1550.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    headless->setIdleLimit(5000);
    keys({kEnter});
    for (const pc::Key& key : c.script) keys({key});
    letters(c.typed);
    for (const pc::Key& key : c.after) keys({key});
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_THAT(screenRow(2), HasSubstr(c.shown));
    EXPECT_THAT(barText(), HasSubstr(c.bar));
  }
}

TEST_F(BrowseTest, MarkedFileIsDeletedOnlyAfterYesAndNoKeepsTheMarks) {
  struct Case {
    pc::Key answer;
    bool deleted;
  };
  for (Case c : {Case{{'n', 49}, false}, Case{kEsc, false}, Case{{'y', 21}, true}}) {
    SCOPED_TRACE(c.answer.character);
    start();
    headless->setIdleLimit(5000);
    keys({kEnter});  // names only
    down(1);         // B.TXT
    keys({kSpace, kDel});
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_NE(rowOf("Delete B.TXT (Y/N)? [ ]"), 0) << "the question names the file";

    start();
    headless->setIdleLimit(5000);
    keys({kEnter});
    down(1);
    keys({kSpace, kDel, c.answer});
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_EQ(std::filesystem::exists(drive / "B.TXT"), !c.deleted);
    EXPECT_TRUE(std::filesystem::exists(drive / "A.TXT"));
    EXPECT_TRUE(std::filesystem::exists(drive / "C.TXT"));
    // The listing is back, scanned again, the marks kept after No.
    EXPECT_NE(rowOf("<Main menu>"), 0);
    EXPECT_EQ(rowOf(">B.TXT") != 0, !c.deleted);
    EXPECT_THAT(screenRow(2), HasSubstr(c.deleted ? "2 entries" : "3 entries"));
  }
}

TEST_F(BrowseTest, DeleteKeysTakeTheFileUnderTheBarWhenNoneIsMarked) {
  for (pc::Key deleteKey : {kDel, kF8}) {
    start();
    headless->setIdleLimit(5000);
    keys({kEnter});
    down(2);  // C.TXT
    keys({deleteKey});
    letters("y");
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_FALSE(std::filesystem::exists(drive / "C.TXT")) << deleteKey.scan;
    EXPECT_TRUE(std::filesystem::exists(drive / "B.TXT"));
    drive.write("C.TXT", "gamma\r\n");
  }
}

TEST_F(BrowseTest, SpaceAndInsMarkAndMoveTheBarDown) {
  keys({kEnter});
  keys({kSpace, kIns});  // A.TXT and B.TXT, the bar then on C.TXT
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf(">A.TXT"), 0);
  EXPECT_NE(rowOf(">B.TXT"), 0);
  int c = rowOf("C.TXT");
  EXPECT_EQ(attributeAt(c, static_cast<int>(screenRow(c).find("C.TXT")) + 1), kHighlightAttribute);
}

TEST_F(BrowseTest, DeleteQuestionNamesTheMarkedFilesAndLeavesDirectoriesAlone) {
  drive.makeDirectory("SUB");
  drive.write("D.TXT", "delta\r\n");
  keys({kEnter});
  keys({kSpace, kSpace});  // A.TXT, B.TXT
  down(2);
  keys({kSpace});  // SUB
  keys({kDel});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("Delete these 2 files (Y/N)? [ ]"), 0);
  EXPECT_NE(rowOf("  A.TXT"), 0);
  EXPECT_NE(rowOf("  B.TXT"), 0);
  EXPECT_EQ(rowOf("  D.TXT"), 0);
  EXPECT_NE(rowOf("(1 marked directory stays)"), 0);
}

TEST_F(BrowseTest, FileThatCannotBeDeletedIsReportedWithAChime) {
  std::filesystem::permissions(drive / "A.TXT", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  keys({kEnter});
  keys({kSpace, kSpace, kDel});  // A.TXT (read-only) and B.TXT
  letters("y");
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_TRUE(std::filesystem::exists(drive / "A.TXT"));
  EXPECT_FALSE(std::filesystem::exists(drive / "B.TXT"));
  EXPECT_NE(rowOf("Not deleted (read-only, or gone) A.TXT"), 0);
  EXPECT_NE(rowOf("Deleted B.TXT"), 0);
  EXPECT_NE(rowOf("1 file was not deleted.  Press a key."), 0);
  EXPECT_EQ(chimes(), 1);
}

TEST_F(BrowseTest, EnterOnAFileViewsItAndEscGoesBackToTheListing) {
  keys({kEnter});
  down(1);
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("[ B.TXT ]"), 0);
  EXPECT_NE(rowOf("beta"), 0);

  start();
  headless->setIdleLimit(5000);
  keys({kEnter});
  down(1);
  keys({kEnter, kEsc});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_EQ(rowOf("[ B.TXT ]"), 0);
  EXPECT_NE(rowOf("[FileName]"), 0);
  int b = rowOf("B.TXT");
  EXPECT_EQ(attributeAt(b, static_cast<int>(screenRow(b).find("B.TXT")) + 1), kHighlightAttribute)
      << "the bar is on the file viewed";
}

TEST_F(BrowseTest, EscAndF10BackOutOfTheFormatBarTheListAndTheViewer) {
  const std::vector<std::vector<pc::Key>> scripts = {
      {kEsc}, {kF10}, {kEnter, kEsc}, {kEnter, kF10}, {kEnter, kDown, kEnter, kF10, kEsc}};
  for (const auto& script : scripts) {
    start();
    headless->setIdleLimit(5000);
    for (const pc::Key& key : script) keys({key});
    runToEnd(browser::browseDirectory);
  }
}

TEST_F(BrowseTest, EmptyFileGivesAMessageInsteadOfAViewer) {
  drive.write("D.TXT", "");
  keys({kEnter});
  down(3);
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("There is no text to show: the file is empty."), 0);
}

TEST_F(BrowseTest, EnteringADirectoryPutsTheBarOnItsFirstEntryAndTheHeaderNamesTheHostDirectory) {
  drive.write("SUB/INNER.TXT", "inside\r\n");
  drive.write("SUB/OTHER.TXT", "other\r\n");
  keys({kEnter});
  down(3);  // SUB after the three files
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_THAT(screenRow(2), HasSubstr((drive / "SUB").string() + "  (C:\\SUB\\*.*)  -  3 entries"));
  EXPECT_THAT(barText(), HasSubstr("INNER.TXT")) << "the first entry, not the way back";
  EXPECT_EQ(rowOf(" .  "), 0) << "the directory itself is not offered";
  EXPECT_NE(rowOf(" ../ "), 0);
  Text directory;
  GetCurrentDirectory(directory);
  EXPECT_EQ(directory, "C:\\SUB");

  // Enter Enter: into the directory, then its first file is viewed.
  start();
  headless->setIdleLimit(5000);
  keys({kEnter});
  down(3);
  keys({kEnter, kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("[ INNER.TXT ]"), 0);

  // Up a level, the bar is on the directory left.
  start();
  headless->setIdleLimit(5000);
  keys({kEnter});
  down(3);
  keys({kEnter, kUp, kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_THAT(screenRow(2), HasSubstr(drive.path().string() + "  (C:\\*.*)  -  4 entries"));
  EXPECT_THAT(barText(), HasSubstr("SUB/"));
}

TEST_F(BrowseTest, DirectoriesAreMarkedInEveryFormat) {
  drive.makeDirectory("SUB");
  drive.makeDirectory("a long directory name");
  for (int rights = 0; rights < 4; ++rights) {
    start();
    headless->setIdleLimit(5000);
    for (int i = 0; i < rights; ++i) keys({kRight});
    keys({kEnter});
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_NE(rowOf(" SUB/ "), 0) << rights;
    EXPECT_NE(rowOf(" a long directory name/ "), 0) << rights;
    EXPECT_NE(rowOf(" A.TXT "), 0) << rights << ": files are not marked";
    EXPECT_EQ(rowOf("A.TXT/"), 0) << rights;
  }
}

TEST_F(BrowseTest, NamesTheCodePageCannotShowDifferEverywhere) {
  drive.write("\xe5\x86\x99\xe7\x9c\x9f.txt", "photo\r\n");  // 写真.txt
  drive.write("\xe6\x96\x87\xe6\x9b\xb8.txt", "text\r\n");   // 文書.txt
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  const int first = rowOf("\xFE\xFE.txt ("), second = first + 1;
  ASSERT_NE(first, 0) << screen();
  const std::string firstName = screenRow(first).substr(screenRow(first).find("\xFE"), 17);
  const std::string secondName = screenRow(second).substr(screenRow(second).find("\xFE"), 17);
  EXPECT_THAT(firstName, ::testing::MatchesRegex("\xFE\xFE\\.txt \\(.*~[0-9]\\.TXT\\)"));
  EXPECT_THAT(secondName, ::testing::MatchesRegex("\xFE\xFE\\.txt \\(.*~[0-9]\\.TXT\\)"));
  EXPECT_NE(firstName, secondName);
  EXPECT_THAT(screen(), Not(HasSubstr("?"))) << "one marker, as in the viewer's text";

  // The viewer's title and the Delete question name the file the same way.
  start();
  headless->setIdleLimit(5000);
  keys({kEnter});
  down(4);  // A, B, C, then the second of the two
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("[ " + secondName + " ]"), 0) << screen();

  start();
  headless->setIdleLimit(5000);
  keys({kEnter});
  down(4);
  keys({kDel});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("Delete " + secondName + " (Y/N)? [ ]"), 0) << screen();
}

TEST_F(BrowseTest, F3ViewsTheFileUnderTheBarAndNotADirectory) {
  drive.makeDirectory("SUB");
  keys({kEnter, kDown, kF3});
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_NE(rowOf("[ B.TXT ]"), 0);
  EXPECT_NE(rowOf("beta"), 0);

  start();
  headless->setIdleLimit(5000);
  keys({kEnter, kEnd, kF3});  // on SUB
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_EQ(chimes(), 1);
  EXPECT_THAT(screenRow(2), HasSubstr("(C:\\*.*)")) << "still the listing of the root";
  EXPECT_THAT(barText(), HasSubstr("SUB/"));
}

TEST_F(BrowseTest, TypedLettersMoveTheBarToTheNextEntryThatStartsWithThem) {
  drive.write("BETA2.TXT", "");
  drive.write("notes.md", "");
  struct Case {
    const char* typed;
    const char* bar;
    int chimes;
  };
  for (Case c : {Case{"c", "C.TXT", 0}, Case{"b", "B.TXT", 0}, Case{"bb", "BETA2.TXT", 0}, Case{"bbb", "B.TXT", 0},
                 Case{"be", "BETA2.TXT", 0}, Case{"N", "notes.md", 0}, Case{"a", "A.TXT", 0}, Case{"cx", "C.TXT", 1},
                 Case{"z", "A.TXT", 1}}) {
    SCOPED_TRACE(c.typed);
    start();
    headless->setIdleLimit(5000);
    keys({kEnter});
    letters(c.typed);
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_THAT(barText(), HasSubstr(c.bar));
    EXPECT_EQ(chimes(), c.chimes);
  }

  // A pause between letters starts a new search.
  start();
  headless->setIdleLimit(5000);
  keys({kEnter});
  letters("b");
  headless->pause(40);
  letters("e");
  runUntilScriptEnds(browser::browseDirectory);
  EXPECT_THAT(barText(), HasSubstr("B.TXT")) << "together they would find BETA2.TXT";
  EXPECT_EQ(chimes(), 1) << "no name starts with E alone";
}

TEST_F(BrowseTest, DatesFollowTheUsersLocale) {
  const std::time_t when = pc::localMoment(2024, 1, 15, 13, 45, 11);  // an odd second: DOS would have shown 10
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (drive / "B.TXT").c_str(), times, 0), 0);
  struct Case {
    const char* locale;
    const char* date;
    const char* time;
  };
  // The C locale tells nothing of the user: ISO 8601 then.
  std::vector<Case> cases = {{"C", "2024-01-15", "13:45:11"}};
  if (std::setlocale(LC_TIME, "en_US.UTF-8")) cases.push_back({"en_US.UTF-8", "01/15/2024", "01:45:11 PM"});
  if (std::setlocale(LC_TIME, "de_DE.UTF-8")) cases.push_back({"de_DE.UTF-8", "15.01.2024", "13:45:11"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::setlocale(LC_TIME, c.locale);
    start();
    headless->setIdleLimit(5000);
    keys({kRight, kRight, kEnter});
    runUntilScriptEnds(browser::browseDirectory);
    const std::string row = screenRow(rowOf("B.TXT"));
    EXPECT_THAT(row, HasSubstr(c.date));
    EXPECT_THAT(row, HasSubstr(c.time));
  }
  std::setlocale(LC_TIME, "C");
}

TEST_F(BrowseTest, TheBottomRowNamesTheListingsKeys) {
  keys({kEnter});
  runUntilScriptEnds(browser::browseDirectory);
  for (const char* hint : {"Enter open", "F3 view", "Space mark", "Del delete", "letters: find", "Esc F10 back"})
    EXPECT_THAT(screenRow(kScreenRows), HasSubstr(hint));
}

// ---- The viewer ----------------------------------------------------------------

class ViewerTest : public BrowserTest {
 protected:
  // Views the file NAME.TXT, the only entry, with the keys after the opening.
  void view(std::initializer_list<pc::Key> after) {
    start();
    headless->setIdleLimit(5000);
    keys({kEnter, kEnter});
    for (const pc::Key& key : after) keys({key});
    runUntilScriptEnds(browser::browseDirectory);
  }
  // The viewer's text rows (columns 3 to 76) and the frame's bottom edge.
  std::string textRow(int k) const { return screenRow(2 + k).substr(2, 74); }
  std::string bottomEdge() const {
    for (int row = 3; row <= kScreenRows; ++row)
      if (screenRow(row)[1] == '\xC8') return screenRow(row);  // the corner
    return "";
  }
  // The number of the line shown on the first text row, when the lines are "Line N".
  long firstNumber() const { return std::stol(textRow(1).substr(5)); }
};

TEST_F(ViewerTest, LongLinesScrollSidewaysWithAMarkWhereTheyAreCut) {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "col" + std::to_string(10 + i) + "*";  // 6 columns each, 120 in all
  drive.write("NAME.TXT", line + "\r\nshort\r\n");
  view({});
  EXPECT_EQ(textRow(1), line.substr(0, 73) + "\xAF") << "the last column marks the cut";
  EXPECT_EQ(textRow(2), "short" + std::string(69, ' '));

  view({kRight});
  EXPECT_EQ(textRow(1), "\xAE" + line.substr(9, 72) + "\xAF");
  EXPECT_EQ(textRow(2), "\xAE" + std::string(73, ' ')) << "text to the left, none in view";
  EXPECT_THAT(bottomEdge(), HasSubstr("Column 9"));

  view({kRight, kRight, kRight, kRight, kRight, kRight, kRight});  // 8 columns a step: the sixth shows the end
  EXPECT_EQ(textRow(1), "\xAE" + line.substr(49) + "  ");
  EXPECT_THAT(bottomEdge(), HasSubstr("Column 49"));
  EXPECT_EQ(chimes(), 1) << "no further right than the widest line in view";

  view({kRight, kLeft, kLeft});
  EXPECT_EQ(textRow(1), line.substr(0, 73) + "\xAF");
  EXPECT_EQ(chimes(), 1) << "no further left than the first column";
}

TEST_F(ViewerTest, TabsGoToTheNextMultipleOfEight) {
  drive.write("NAME.TXT", "a\tb\tc\r\n1234567\t8\r\n12345678\t9\r\n\tx\r\n");
  view({});
  EXPECT_EQ(textRow(1).substr(0, 17), "a       b       c");
  EXPECT_EQ(textRow(2).substr(0, 9), "1234567 8");
  EXPECT_EQ(textRow(3).substr(0, 17), "12345678        9");
  EXPECT_EQ(textRow(4).substr(0, 9), "        x");
}

TEST_F(ViewerTest, TheWholeFileIsShownPastCtrlZAndLineTwoThousandWithItsPlace) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += "Line " + std::to_string(i) + (i == 3 ? " \x1a after a Ctrl-Z" : "") + "\r\n";
  drive.write("NAME.TXT", text);
  view({});
  EXPECT_EQ(firstNumber(), 1);
  EXPECT_THAT(textRow(3), HasSubstr("Line 3 \x1a after a Ctrl-Z"));
  EXPECT_THAT(bottomEdge(), HasSubstr("Lines 1-21 of 5,000  0%"));

  view({kEnd});
  EXPECT_EQ(firstNumber(), 4980);
  EXPECT_THAT(textRow(21), HasSubstr("Line 5000 "));
  EXPECT_THAT(bottomEdge(), HasSubstr("Lines 4,980-5,000 of 5,000  100%"));

  // Moves that cross from one part of the file to the next, both ways.
  struct Case {
    const char* name;
    std::vector<pc::Key> keys;
    long first;
  };
  std::vector<pc::Key> downs(1995, kDown), pageDowns(100, kPgDn);
  std::vector<pc::Key> backUp = {kEnd};
  for (int i = 0; i < 2000; ++i) backUp.push_back(kUp);
  const Case cases[] = {
      {"Down, line by line", downs, 1996},      {"PgDn", pageDowns, 2101},
      {"End, then Up", backUp, 2980},           {"End, then Home", {kEnd, kHome}, 1},
      {"PgDn at the end", {kEnd, kPgDn}, 4980},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    headless->setIdleLimit(5000);
    keys({kEnter, kEnter});
    for (const pc::Key& key : c.keys) keys({key});
    runUntilScriptEnds(browser::browseDirectory);
    EXPECT_EQ(firstNumber(), c.first);
    for (int k = 2; k <= 21; ++k) EXPECT_EQ(std::stol(textRow(k).substr(5)), c.first + k - 1) << k;
    EXPECT_THAT(bottomEdge(), HasSubstr("Lines " + browser::groupedDigits(c.first) + "-"));
  }
  EXPECT_EQ(chimes(), 1) << "PgDn at the end";
}

TEST_F(ViewerTest, Utf8TextOfAnyLengthIsShownInTheCodePage) {
  std::string text;
  for (int i = 1; i <= 2500; ++i) text += "caf\xc3\xa9 \xe2\x82\xac " + std::to_string(i) + "\r\n";
  drive.write("NAME.TXT", text);
  view({kEnd});
  EXPECT_EQ(textRow(21).substr(0, 11), "caf\x82 \xFE 2500");
  EXPECT_THAT(bottomEdge(), HasSubstr("of 2,500"));
}

// ---- Find --------------------------------------------------------------------

class FindTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    drive.write("NOTES.TXT", "one\r\ntwo\r\nthree\r\n");
    drive.write("LIST.TXT", "x\r\n");
    drive.write("KEEP.DAT", "data");
    drive.write("SUB/INNER.TXT", "inside\r\n");
  }
};

TEST_F(FindTest, EditedPatternListsOnlyTheMatchingFiles) {
  keys({kBackspace});
  letters("TXT");
  keys({kEnter});
  runUntilScriptEnds(browser::findFiles);
  EXPECT_NE(rowOf("[ 2 files match *.TXT ]"), 0);
  EXPECT_NE(rowOf("LIST.TXT"), 0);
  EXPECT_NE(rowOf("NOTES.TXT"), 0);
  EXPECT_EQ(rowOf("KEEP.DAT"), 0);
  EXPECT_EQ(rowOf("SUB"), 0) << "directories are not matches";
  int row = rowOf("NOTES.TXT");
  EXPECT_THAT(screenRow(row), HasSubstr("NOTES.TXT ")) << "the name, then its size";
  EXPECT_THAT(screenRow(row), HasSubstr(" 17  "));
}

TEST_F(FindTest, ChosenMatchIsShownWithItsNumberOfLines) {
  struct Case {
    const char* pattern;
    int downs;
    const char* title;
    const char* lines;
    const char* line;
  };
  for (Case c : {Case{"*.TXT", 1, "[ NOTES.TXT ]", "Lines 1-3 of 3", "three"},
                 Case{"SUB\\*.TXT", 0, "[ INNER.TXT ]", "Lines 1-1 of 1", "inside"},
                 Case{"SUB/*.TXT", 0, "[ INNER.TXT ]", "Lines 1-1 of 1", "inside"}}) {
    SCOPED_TRACE(c.pattern);
    start();
    headless->setIdleLimit(5000);
    keys({kBackspace, kBackspace, kBackspace});
    letters(c.pattern);
    keys({kEnter});
    down(c.downs);
    keys({kEnter});
    runUntilScriptEnds(browser::findFiles);
    EXPECT_NE(rowOf(c.title), 0);
    EXPECT_NE(rowOf(c.lines), 0);
    EXPECT_NE(rowOf(c.line), 0);
  }
}

TEST_F(FindTest, NoMatchWarnsAndKeepsThePatternForEditing) {
  keys({kBackspace, kBackspace, kBackspace});
  letters("*.ZZZ");
  keys({kEnter});
  runUntilScriptEnds(browser::findFiles);
  EXPECT_NE(rowOf("No file matches *.ZZZ."), 0);
  EXPECT_EQ(chimes(), 1);

  start();
  headless->setIdleLimit(5000);
  keys({kBackspace, kBackspace, kBackspace});
  letters("*.ZZZ");
  keys({kEnter});
  letters("x");  // the warning goes
  runUntilScriptEnds(browser::findFiles);
  EXPECT_NE(rowOf("Pattern"), 0);
  EXPECT_THAT(screenRow(rowOf("Pattern")), HasSubstr("*.ZZZ"));
}

TEST_F(FindTest, EmptyPatternEscAndF10GoBack) {
  for (std::vector<pc::Key> script :
       {std::vector<pc::Key>{kEsc}, {kF10}, {kEnd, kBackspace, kBackspace, kBackspace, kEnter}, {kEnter, kEsc}}) {
    start();
    headless->setIdleLimit(5000);
    for (const pc::Key& key : script) keys({key});
    runToEnd(browser::findFiles);
  }
}

// ---- Disk and machine ------------------------------------------------------------

TEST_F(BrowserTest, DiskAndMachineShowsFiguresAndBinaryTexts) {
  runUntilScriptEnds(browser::showDiskAndMachine);
  std::string shown = screen();
  EXPECT_THAT(shown, HasSubstr("Drive C:            Fixed Disk Drive.  (media code 1)"));
  // DOS counts to 2 GiB less 32 KiB: a larger disk is shown as capped, and
  // its used space as not known rather than as a wrong difference.
  std::filesystem::space_info space = std::filesystem::space(drive.path());
  if (space.capacity >= (2ull << 30)) {
    EXPECT_THAT(shown, HasSubstr("2 GiB or more in all (DOS counts no further)"));
    EXPECT_THAT(shown, Not(HasSubstr("0 bytes used")));
    EXPECT_THAT(shown, ::testing::AnyOf(HasSubstr("used: not known"), HasSubstr("used: at least")));
  } else {
    EXPECT_THAT(shown, HasSubstr("bytes in all"));
  }
  // Beside them, the host's own figures, whole: the total to the cluster,
  // the free space as it is (other programs write meanwhile).
  const int host = rowOf("Host disk");
  ASSERT_NE(host, 0) << shown;
  const size_t valueColumn = screenRow(host).find("Host disk") + 20;  // after the label's field
  auto figure = [&](int row) {
    std::string digits;
    for (char c : screenRow(row).substr(valueColumn, 20))
      if (c != ',') digits += c;
    return std::stoull(digits);
  };
  EXPECT_LE(figure(host), space.capacity);
  EXPECT_GT(figure(host) + 64 * 1024, space.capacity);
  EXPECT_THAT(screenRow(host), HasSubstr(" bytes in all ("));
  EXPECT_THAT(screenRow(host + 1), HasSubstr(" bytes free ("));
  EXPECT_NEAR(static_cast<double>(figure(host + 1)), static_cast<double>(space.available), 256.0 * 1024 * 1024);
  EXPECT_THAT(shown, HasSubstr("Memory              640 KB      0000001010000000"));
  EXPECT_THAT(shown, HasSubstr("Video mode          3, 80 columns, page 0   AX 0101000000000011"));
  EXPECT_THAT(shown, HasSubstr("Initial video mode  2: 80 x 25 colour"));
  EXPECT_THAT(shown, HasSubstr("LPT1 not ready"));
  Text version;
  GetDosVersion(version);
  EXPECT_THAT(shown, HasSubstr("DOS version         " + version));

  // The equipment word as the BIOS gives it, with its bytes.
  int16_t number = 0x11;
  DosRegs registers;
  CallInterrupt(number, registers, registers);
  Text bits;
  FormatBinaryWord(registers.ax, bits);
  auto equipment = static_cast<uint16_t>(registers.ax);
  EXPECT_THAT(shown, HasSubstr("Equipment word      " + bits + "  high byte " + std::to_string(equipment >> 8) +
                               ", low byte " + std::to_string(equipment & 0xFF)));

  // The separator between the disk and the machine figures joins the double sides.
  int row = rowOf("DOS version") - 1;
  int left = static_cast<int>(screenRow(row + 1).find("DOS version")) + 1 - 3;
  EXPECT_EQ(headless->characterAt(row, left), 199);
  EXPECT_EQ(headless->characterAt(row, left + 1), 196);
}

// ---- Attributes ------------------------------------------------------------------

TEST_F(BrowserTest, AttributesAreShownSwitchedAndSaved) {
  drive.write("A.TXT", "alpha\r\n");
  runUntilScriptEnds(browser::changeAttributes);
  ASSERT_NE(rowOf("[FileName  -  Size  -  Date  -  Time  -  Attr]"), 0);
  EXPECT_THAT(screenRow(rowOf("A.TXT")), HasSubstr("_____A"));

  start();
  headless->setIdleLimit(5000);
  drive.write("A.TXT", "alpha\r\n");
  keys({kEnter});  // A.TXT, the first entry
  runUntilScriptEnds(browser::changeAttributes);
  EXPECT_NE(rowOf("Attribute text   _____A   (was _____A)"), 0);
  EXPECT_NE(rowOf("Attribute byte   32 = 00100000 binary"), 0);
  EXPECT_NE(rowOf("[ ] Read-only   [ ] Hidden   [ ] System   [x] Archive"), 0);

  start();
  headless->setIdleLimit(5000);
  drive.write("A.TXT", "alpha\r\n");
  keys({kEnter, kEnter});                          // switch read-only on
  keys({kRight, kRight, kRight, kRight, kEnter});  // save
  runUntilScriptEnds(browser::changeAttributes);
  Text attributes;
  int16_t ok = 0;
  GetFileAttributes("A.TXT", attributes, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(attributes, "R____A");
  EXPECT_EQ(std::filesystem::status(drive / "A.TXT").permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
  EXPECT_THAT(screenRow(rowOf("A.TXT")), HasSubstr("R____A"));  // the listing, scanned again
}

TEST_F(BrowserTest, AttributesOfADirectoryCannotBeChanged) {
  drive.makeDirectory("SUB");
  keys({kEnter});
  keys({kRight, kRight, kRight, kRight, kEnter});  // save
  runUntilScriptEnds(browser::changeAttributes);
  EXPECT_NE(rowOf("were not changed"), 0);
  EXPECT_EQ(chimes(), 1);
}

TEST_F(BrowserTest, CancelLeavesTheAttributesAsTheyWere) {
  drive.write("A.TXT", "alpha\r\n");
  keys({kEnter, kEnter});                                  // read-only on, on screen only
  keys({kRight, kRight, kRight, kRight, kRight, kEnter});  // cancel
  runUntilScriptEnds(browser::changeAttributes);
  Text attributes;
  int16_t ok = 0;
  GetFileAttributes("A.TXT", attributes, ok);
  EXPECT_EQ(attributes, "_____A");
}

// ---- About -------------------------------------------------------------------------

TEST_F(BrowserTest, AboutRunsTheBannerUntilAKeyThenScrollsTheText) {
  runUntilScriptEnds(browser::showAbout);
  EXPECT_NE(rowOf("a file browser"), 0);

  start();
  headless->setIdleLimit(5000);
  letters("x");
  runUntilScriptEnds(browser::showAbout);
  // The text scrolled by itself to its end, where it waits for a key.
  EXPECT_NE(rowOf("[ About browse ]"), 0);
  EXPECT_NE(rowOf("At its end any key goes back to the main menu."), 0);
  EXPECT_EQ(rowOf("browse shows the directory"), 0);
}

TEST_F(BrowserTest, EscAndF10LeaveAboutAtOnceWhileItsTextScrolls) {
  struct Case {
    const char* name;
    std::vector<pc::Key> script;
  };
  const Case cases[] = {
      {"Esc on the banner", {kEsc}},
      {"F10 on the banner", {kF10}},
      {"Esc while the text scrolls", {{'x', 45}, kEsc}},
      {"F10 while the text scrolls", {{'x', 45}, kF10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    headless->setIdleLimit(5000);
    keys({c.script.front()});
    if (c.script.size() > 1) {
      headless->pause(30);  // the text has begun to scroll
      keys({c.script.back()});
    }
    const float before = pc::timer();
    runToEnd(browser::showAbout);
    EXPECT_LT(pc::timer() - before, 3.0f) << "it did not wait for the text's end";
  }
}

TEST_F(BrowserTest, SpacePausesAboutsTextAndResumesIt) {
  letters("x");
  headless->pause(30);  // one line on
  keys({kSpace});
  headless->pause(200);  // 11 seconds, paused
  runUntilScriptEnds(browser::showAbout);
  // Paused: still one line on; the script ran out while it waited.
  EXPECT_EQ(rowOf("browse shows the directory"), 0);
  EXPECT_NE(rowOf("Browse      lists the entries"), 0);
  EXPECT_THAT(screenRow(kScreenRows), HasSubstr("Space resume"));
  EXPECT_EQ(chimes(), 0);
}

}  // namespace
