// The directory listing: rows and titles of the four formats, the size field,
// the walk up to the first empty name, and the choice and marks it hands back.
#include <gtest/gtest.h>
#include <unistd.h>

#include "biosutil.h"
#include "list_window_fixture.h"

using namespace lxorb;

namespace {

constexpr int16_t kTop = 2, kLeft = 3;
constexpr int16_t kText = colour::kWhite, kFrame = colour::kBrightWhite, kBack = colour::kBlack;

class DirectoryListingTest : public ListWindowTest {
 protected:
  // Height, choice and marks go into the listing and come back out of it. A choice of -7 matches
  // no row, so finding it afterwards means that the listing left it alone.
  struct Result {
    int16_t height = 0;
    int16_t choice = -7;
    Text marks;
  };

  // Fills the five cells of a row: name, date, time, size and attributes. The name is padded to 12
  // characters, and the default size has a leading blank, as the sizes have that ScanDirectory
  // stores.
  static void setRow(FileTable& table, int16_t row, const Text& name, const Text& size = " 0",
                     const Text& attributes = "_____A", const Text& date = "01-02-1999",
                     const Text& time = " 1:05:58pm") {
    table.cell(row, 0) = text::field(name, 12);
    table.cell(row, 1) = date;
    table.cell(row, 2) = time;
    table.cell(row, 3) = size;
    table.cell(row, 4) = attributes;
  }

  // Keys have to be queued with type() before this call, because the listing reads them while it
  // runs. A marks text of Y or y turns marking on in the tests below.
  Result show(const FileTable& table, int16_t format, int16_t height, Text marks = "") {
    Result result{height, -7, std::move(marks)};
    const int16_t style = box::kSingle;
    ShowDirectoryListing(kTop, kLeft, kText, kFrame, kBack, style, format, result.height, table, result.choice,
                         result.marks);
    return result;
  }

  // The listing row in the window, without the mark columns.
  std::string listingRow(int windowRow, int width) const { return textAt(kTop + windowRow, kLeft + 2, width); }
};

TEST_F(DirectoryListingTest, EachFormatHasItsRowWidthAndTitle) {
  // The widths add up from the fields: name 12 and a gap of 2 make 14, the size of 7 makes 21,
  // date and time with gaps of 2 and 10 characters each make 45, and the gap and 6 attribute
  // letters make 53.
  struct FormatCase {
    int16_t format;
    int width;
    std::string row, title;
  };
  const std::string name = text::field("A.B", 12);
  const std::string withSize = name + "  " + "   1024";
  const std::string withTime = withSize + "  01-02-1999" + "   1:05:58pm";
  // Formats 1 to 3 add columns step by step; the other numbers tried, negative and above 255 among
  // them, fall back to the name alone.
  const FormatCase cases[] = {
      {1, 21, withSize, "[FileName  -  Size]"},
      {2, 45, withTime, "[FileName  -   Size   -   Date   -   Time]"},
      {3, 53, withTime + "  _____A", "[FileName  -   Size   -   Date   -   Time  -   Attr]"},
      {0, 14, name + "  ", "[FileName]"},
      {4, 14, name + "  ", "[FileName]"},
      {99, 14, name + "  ", "[FileName]"},
      {255, 14, name + "  ", "[FileName]"},
      {-1, 14, name + "  ", "[FileName]"},
      {300, 14, name + "  ", "[FileName]"},
  };
  FileTable table;
  setRow(table, 1, "A.B", " 1024");
  for (const FormatCase& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    start();
    type({ordinary('\r')});
    Result result = show(table, c.format, 5);
    EXPECT_EQ(result.choice, 1);
    EXPECT_EQ(result.height, 1);
    EXPECT_EQ(listingRow(1, c.width), c.row);
    EXPECT_EQ(textAt(kTop, kLeft + 3, static_cast<int>(c.title.size())), c.title);
    // For format 1 this is 3 + 21 + 5 = 29, where the top right corner of a single-line box (191)
    // must stand. The blank one column further on shows that the box ends there.
    const int right = kLeft + c.width + 5;
    EXPECT_EQ(headless->characterAt(kTop, right), 191);  // the box is exactly as wide as the format asks
    EXPECT_EQ(headless->characterAt(kTop + 1, right + 1), ' ');
  }
}

TEST_F(DirectoryListingTest, SizeFieldIsSevenCharactersOrDirOrVol) {
  struct SizeCase {
    const char* name;
    const char* size;
    const char* attributes;
    const char* field;
  };
  // Sizes are cut down, not rounded: 12345678 / 1024 is 12056.3 and gives 12056K, 10000000 gives
  // 9765K. 1023999999 is the last size that fits as KiB; one byte more makes 1000000K, which is
  // too long for seven characters, so it turns into 976M. A V among the attributes wins over a D,
  // and both replace the size.
  const SizeCase cases[] = {
      {"A.B", " 1024", "_____A", "   1024"},
      {".", " 0", "____D_", "  <DIR>"},
      {"..", " 0", "____D_", "  <DIR>"},
      {"DOCS", " 0", "____DA", "  <DIR>"},
      {"LABEL", " 0", "___V__", "  <VOL>"},
      {"ODD", " 0", "___VD_", "  <VOL>"},
      {"TINY", "7", "______", "      7"},
      {"FULL", " 9999999", "R_____", "9999999"},
      // More digits than the field holds: whole KiB, then MiB, never the
      // last seven digits (12345678 is no 2345678).
      {"BIG.DAT", " 12345678", "_____A", " 12056K"},
      {"TENMEGS", " 10000000", "_____A", "  9765K"},
      {"KFULL", " 1023999999", "_____A", "999999K"},
      {"MEGS", " 1024000000", "_____A", "   976M"},
      {"NEARLY2G", " 2147483646", "_____A", "  2047M"},
      {"HUGE", " 2147483647", "_____A", " >2047M"},    // what DOS gives for 2 GiB or more
      {"NOTANUM", " 12-45-789", "_____A", "-45-789"},  // no number: cut as it stands
  };
  FileTable table;
  int16_t row = 0;
  for (const SizeCase& c : cases) setRow(table, ++row, c.name, c.size, c.attributes);
  type({ordinary('\r')});
  // The height equals the number of cases, so they are all on the screen at once and row k shows
  // case k - 1.
  show(table, 1, row);
  for (int k = 1; k <= row; ++k) {
    const SizeCase& c = cases[k - 1];
    EXPECT_EQ(listingRow(k, 21), text::field(c.name, 12) + "  " + c.field) << c.name;
  }
}

TEST_F(DirectoryListingTest, WalkStopsAtTheFirstEmptyNameAndCutsTheHeight) {
  FileTable table;
  setRow(table, 1, "ONE");
  setRow(table, 2, "TWO");
  setRow(table, 3, "THREE");
  setRow(table, 5, "LEFTOVER");  // behind the empty row 4: not listed
  // End goes to row 3, the last one before the empty name, and Down has nowhere to go from there
  // and chimes. The height asked for, 20, comes back as 3.
  type({extended(key::kEnd), extended(key::kDown), ordinary('\r')});
  Result result = show(table, 0, 20);
  EXPECT_EQ(result.height, 3);
  EXPECT_EQ(result.choice, 3);
  EXPECT_EQ(chimes(), 1);  // Down on the last listed row
  EXPECT_EQ(listingRow(3, 12), text::field("THREE", 12));
  EXPECT_EQ(headless->characterAt(kTop + 4, kLeft), 192);  // the bottom border follows row 3
}

TEST_F(DirectoryListingTest, EnterGivesTheTableRowAndMarksComeBackOnePerRow) {
  FileTable table;
  for (int16_t row = 1; row <= 5; ++row) setRow(table, row, "F" + std::to_string(row) + ".TXT");
  const pc::Key space = ordinary(' ');
  // The first blank marks row 1, two Downs lead to row 3, which the second blank marks, and Up
  // leaves the bar on row 2 for Enter. This gives choice 2 and marks 10100: the chosen row needs
  // no mark of its own.
  type({space, extended(key::kDown), extended(key::kDown), space, extended(key::kUp), ordinary('\r')});
  Result result = show(table, 1, 5, "Y");
  EXPECT_EQ(result.choice, 2);
  EXPECT_EQ(result.marks, "10100");
  EXPECT_EQ(textAt(kTop + 1, kLeft + 1, 1), ">");
  EXPECT_EQ(textAt(kTop + 2, kLeft + 1, 1), " ");
}

TEST_F(DirectoryListingTest, EmptyFirstRowShowsNothingAndTouchesNothing) {
  FileTable table;
  setRow(table, 2, "SECOND");
  type({ordinary('\r')});
  const std::string before = headless->screenText();
  Result result = show(table, 1, 7, "Y");
  EXPECT_EQ(headless->screenText(), before);
  EXPECT_EQ(result.height, 7);
  EXPECT_EQ(result.choice, -7);
  EXPECT_EQ(result.marks, "Y");
  // The queued Enter is still there, so the listing returned without asking for a key.
  EXPECT_FALSE(headless->scriptDone());

  // A table without rows has no first name to look at, and must end the same way as one whose
  // first name is empty.
  FileTable noRows(0);
  result = show(noRows, 1, 7);
  EXPECT_EQ(result.choice, -7);
  EXPECT_EQ(headless->screenText(), before);
}

TEST_F(DirectoryListingTest, NeverListsMoreThan255Rows) {
  FileTable table(300);
  for (int16_t row = 1; row <= 300; ++row) setRow(table, row, "R" + std::to_string(row));
  // End reaches row 255 of the 300, and with a window of ten rows that row stands on the tenth.
  // The marks are as long as the listing, not as the table.
  type({extended(key::kEnd), ordinary('\r')});
  Result result = show(table, 0, 10, "y");
  EXPECT_EQ(result.choice, 255);
  EXPECT_EQ(result.marks, std::string(255, '0'));
  EXPECT_EQ(listingRow(10, 12), text::field("R255", 12));
}

TEST_F(DirectoryListingTest, ShowsWhatAScanFound) {
  drive.write("DOCS/A.TXT", std::string(1024, 'a'));
  drive.write("DOCS/B.TXT", "");
  drive.makeDirectory("DOCS/SUB");
  FileTable table;
  Text spec = "C:\\DOCS\\*.*";
  int16_t count = 0;
  ScanDirectory(spec, table, "DAN", count);
  // Two entries for the directory itself and its parent come on top of the three made here. The
  // rest relies on this count, so the test stops if it is wrong.
  ASSERT_EQ(count, 5);
  type({extended(key::kDown), extended(key::kDown), ordinary('\r')});
  Result result = show(table, 3, 10);
  EXPECT_EQ(result.height, 5);
  ASSERT_EQ(result.choice, 3);
  EXPECT_EQ(table.cell(result.choice, 0), text::field("A.TXT", 12));
  const std::pair<const char*, const char*> expected[] = {
      {".", "  <DIR>"}, {"..", "  <DIR>"}, {"A.TXT", "   1024"}, {"B.TXT", "      0"}, {"SUB", "  <DIR>"}};
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(listingRow(k, 21), text::field(expected[k - 1].first, 12) + "  " + expected[k - 1].second) << k;
  // The six attribute letters are the end of the 53 characters, so they begin at 53 - 6 = 47.
  EXPECT_EQ(listingRow(3, 53).substr(47), "_____A");
  EXPECT_EQ(listingRow(5, 53).substr(47), "____D_");
}

// Files of 2 GiB and more, 4 GiB and more among them: the search gives the
// largest size DOS has for each, never what is left of it in 32 bits, and the
// listing says it is more than that (a name of 12 characters, the most a DOS
// name has, keeps the size where it stands on the other rows).
TEST_F(DirectoryListingTest, FilesOf4GiBAndMoreAreListedAsMoreThan2047MiB) {
  struct Sized {
    const char* name;
    off_t size;
    const char* cell;
    const char* field;
  };
  // In 32 bits 4294967296 would leave 0, 4294967301 would leave 5, and 5368713216 would leave
  // 1073745920, a believable 1 GiB. 2147483646 is the largest size still shown as a plain number
  // of MiB.
  const Sized files[] = {
      {"A.BIN", 2147483646, " 2147483646", "  2047M"}, {"BCDEFGHI.BIN", 4294967295, " 2147483647", " >2047M"},
      {"C.BIN", 4294967296, " 2147483647", " >2047M"}, {"D.BIN", 4294967301, " 2147483647", " >2047M"},
      {"E.BIN", 5368713216, " 2147483647", " >2047M"},
  };
  // The files are created empty and then lengthened by truncate, which saves writing gigabytes of
  // data. A file system that refuses such a length skips the test and doesn't fail it.
  for (const Sized& file : files)
    if (::truncate(drive.write(std::string("BIG/") + file.name, "").c_str(), file.size) != 0)
      GTEST_SKIP() << "the file system holds no file of " << file.size;
  FileTable table;
  Text spec = "C:\\BIG\\*.BIN";
  int16_t count = 0;
  ScanDirectory(spec, table, "DAN", count);
  ASSERT_EQ(count, 5);
  type({ordinary('\r')});
  show(table, 1, 10);
  for (int k = 1; k <= count; ++k) {
    // The names run from A to E in the same order as the array, so table row k is compared with
    // entry k - 1.
    const Sized& file = files[k - 1];
    EXPECT_EQ(table.cell(static_cast<int16_t>(k), 3), file.cell) << file.name;
    EXPECT_EQ(listingRow(k, 21), text::field(file.name, 12) + "  " + file.field) << file.name;
  }
}

}  // namespace
