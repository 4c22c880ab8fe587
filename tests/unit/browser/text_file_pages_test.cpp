// A text file read through DOS a page at a time: its lines, where they end,
// and how each shows.
#include "text_file_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc_fixture.h"

namespace {

using browser::TextFilePages;
namespace text = lxorb::text;

// Writes bytes to the test drive as FILE.TXT, opens them with TextFilePages and checks where lines
// end, whether the file counts as UTF-8, how a window of lines looks and how reading reports
// progress or fails. Lines are asked for only after open() has returned Text. show() takes a first
// line, a count, a first column and a width, and its results are indexed from 1.
class TextFilePagesTest : public PcTest {
 protected:
  // The lines of a file as they show from column 0, 20 wide, blanks cut off.
  std::vector<std::string> linesOf(const std::string& bytes,
                                   TextFilePages::Opened expected = TextFilePages::Opened::Text) {
    drive.write("FILE.TXT", bytes);
    TextFilePages pages;
    EXPECT_EQ(pages.open("FILE.TXT", bytes.size(), nullptr), expected);
    std::vector<std::string> lines;
    // An empty file leaves here with no lines, since nothing was opened that could be shown.
    if (expected != TextFilePages::Opened::Text) return lines;
    TextFilePages::Shown shown = pages.show(1, pages.lineCount(), 0, 20);
    for (long i = 1; i <= pages.lineCount(); ++i) lines.push_back(text::trimRight(shown.lines[static_cast<size_t>(i)]));
    return lines;
  }
};

TEST_F(TextFilePagesTest, LinesEndAtCrLfLfOrCrAndNothingElse) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* bytes;
    Lines lines;
  };
  // CR LF is one end but LF CR is two, so "a\n\rb" has an empty line in the middle. An end at the
  // close of the file starts no further line, and 0x1A is an ordinary character.
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\r\n", {"a"}},
      {"\n", {""}},
      {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"x\x1ay\r\n\x1a", {"x\x1ay", "\x1a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes;
  linesOf("", TextFilePages::Opened::Empty);
}

TEST_F(TextFilePagesTest, AFileIsUtf8OnlyWhenAllOfItIs) {
  std::string ascii;
  for (int i = 0; i < 3000; ++i) ascii += "line\r\n";
  struct Case {
    std::string last;
    bool utf8;
    std::string shown;
  };
  // Pure ASCII is not reported as UTF-8. A lone 0xE9 is shown unchanged, and the euro sign, which
  // code page 437 lacks, shows as 0xFE.
  for (const Case& c : {Case{"caf\xc3\xa9", true, "caf\x82"}, Case{"caf\xe9", false, "caf\xe9"},
                        Case{"plain", false, "plain"}, Case{"\xe2\x82\xac", true, "\xFE"}}) {
    drive.write("FILE.TXT", ascii + c.last);
    TextFilePages pages;
    ASSERT_EQ(pages.open("FILE.TXT", 0, nullptr), TextFilePages::Opened::Text);
    EXPECT_EQ(pages.isUtf8(), c.utf8) << c.last;
    EXPECT_EQ(text::trimRight(pages.show(3001, 1, 0, 10).lines[1]), c.shown);
  }
}

TEST_F(TextFilePagesTest, PagesFromAnywhereAndALineTooLongToKeep) {
  std::string bytes;
  for (int i = 1; i <= 1000; ++i) bytes += std::to_string(i) + "\n";
  bytes += std::string(70000, 'x') + "\n" + "after\n";
  drive.write("FILE.TXT", bytes);
  TextFilePages pages;
  ASSERT_EQ(pages.open("FILE.TXT", bytes.size(), nullptr), TextFilePages::Opened::Text);
  EXPECT_EQ(pages.lineCount(), 1002);
  for (long first : {1L, 128L, 129L, 130L, 777L}) {
    TextFilePages::Shown shown = pages.show(first, 3, 0, 8);
    for (long k = 0; k < 3; ++k)
      EXPECT_EQ(text::trimRight(shown.lines[static_cast<size_t>(k + 1)]), std::to_string(first + k));
  }
  // The line of 70,000 bytes is kept to 65,536 columns and shown cut there.
  TextFilePages::Shown shown = pages.show(1001, 2, 65530, 10);
  EXPECT_EQ(shown.widths[1], 65536);
  // Six columns remain from 65530 on: the left mark covers the first, five x and three blanks
  // follow, and the right mark takes the tenth cell.
  EXPECT_EQ(shown.lines[1], "\xAExxxxx   \xAF");
  EXPECT_EQ(shown.lines[2], "\xAE         ");
  // Asked for lines beyond the end (a file that got shorter): blank ones.
  shown = pages.show(1002, 3, 0, 5);
  EXPECT_EQ(shown.lines[1], "after");
  EXPECT_EQ(shown.lines[3], "     ");
}

TEST_F(TextFilePagesTest, ReadingTellsItsProgressAndCanBeStopped) {
  std::string bytes;
  while (bytes.size() < (9u << 20)) bytes += "a line of text that is long enough to fill the file\n";
  drive.write("FILE.TXT", bytes);
  std::vector<double> told;
  TextFilePages pages;
  EXPECT_EQ(pages.open("FILE.TXT", bytes.size(),
                       [&](double share) {
                         told.push_back(share);
                         return true;
                       }),
            TextFilePages::Opened::Text);
  // Just over 9 MiB gives calls at 4 and 8 MiB and none at the end.
  ASSERT_EQ(told.size(), 2u) << "every 4 MiB";
  EXPECT_NEAR(told[0], 4.0 / 9, 0.01);
  TextFilePages stopped;
  EXPECT_EQ(stopped.open("FILE.TXT", bytes.size(), [](double) { return false; }), TextFilePages::Opened::Stopped);
  TextFilePages missing;
  EXPECT_EQ(missing.open("NONE.TXT", 0, nullptr), TextFilePages::Opened::Unreadable);
}

}  // namespace
