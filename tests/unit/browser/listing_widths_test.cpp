// Browse at its exact widths and counts: the files the Delete question names
// before "and N more", names one cell short of, as wide as and one cell wider
// than their column, and sizes of 4 GiB and more in the Sizes column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "browser.h"
#include "browser_fixture.h"

namespace {

using ::testing::ElementsAreArray;

class ListingWidthsTest : public BrowserTest {
 protected:
  // A fresh machine on the same drive, the listing in the format `rights`
  // steps right of Names, then `script`.
  void browse(int rights, std::initializer_list<pc::Key> script = {}) {
    start();
    headless->setIdleLimit(5000);
    for (int i = 0; i < rights; ++i) keys({kRight});
    keys({kEnter});
    keys(script);
    runUntilScriptEnds(browser::browseDirectory);
  }

  // The rows inside the double frame whose top edge holds `title`, blanks
  // at their ends taken away; empty when no such window is on the screen.
  std::vector<std::string> windowLines(const std::string& title) const {
    const int top = rowOf(title);
    if (top == 0) return {};
    const std::string edge = screenRow(top);
    const size_t left = edge.rfind('\xC9', edge.find(title)), right = edge.find('\xBB', edge.find(title));
    std::vector<std::string> lines;
    for (int row = top + 1; row <= lxorb::kScreenRows && screenRow(row)[left] != '\xC8'; ++row) {
      std::string inside = screenRow(row).substr(left + 1, right - left - 1);
      inside.erase(inside.find_last_not_of(' ') + 1);
      lines.push_back(inside.erase(0, inside.find_first_not_of(' ')));
    }
    return lines;
  }

  // The row and column (0-based) where `pattern` stands first, "#" in it for
  // any digit (an alias's number); row 0 when nowhere.
  std::pair<int, size_t> placeOf(const std::string& pattern) const {
    for (int row = 1; row <= lxorb::kScreenRows; ++row) {
      const std::string cells = screenRow(row);
      for (size_t at = 0; at + pattern.size() <= cells.size(); ++at) {
        bool same = true;
        for (size_t i = 0; i < pattern.size() && same; ++i)
          same = pattern[i] == '#' ? std::isdigit(static_cast<unsigned char>(cells[at + i])) != 0
                                   : pattern[i] == cells[at + i];
        if (same) return {row, at};
      }
    }
    return {0, 0};
  }

  // A host file of `size` bytes that takes no disk (a hole); false when the
  // file system cannot hold a file that large.
  bool sparseFile(const std::string& name, off_t size) const {
    const int fd = ::open((drive / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool made = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return made;
  }
};

std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }
std::string rightAligned(const std::string& text, size_t width) { return std::string(width - text.size(), ' ') + text; }

// Up to eight files are named; from the ninth on one line counts the rest,
// and every file named is named once.
TEST_F(ListingWidthsTest, TheDeleteQuestionNamesEightFilesThenCountsTheRest) {
  for (int i = 1; i <= 10; ++i) drive.write("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".TXT", "x");
  for (int marked : {7, 8, 9, 10}) {
    SCOPED_TRACE(std::to_string(marked) + " files marked");
    start();
    headless->setIdleLimit(5000);
    keys({kEnter});
    for (int i = 0; i < marked; ++i) keys({kSpace});
    keys({kDel});
    runUntilScriptEnds(browser::browseDirectory);
    std::vector<std::string> expected;
    for (int i = 1; i <= std::min(marked, 8); ++i) expected.push_back("F0" + std::to_string(i) + ".TXT");
    if (marked > 8) expected.push_back("and " + std::to_string(marked - 8) + " more");
    expected.push_back("");
    expected.push_back("Delete these " + std::to_string(marked) + " files (Y/N)? [ ]");
    EXPECT_THAT(windowLines("[ Delete ]"), ElementsAreArray(expected)) << screen();
  }
}

// The question names a file by its long name up to 50 cells, by its alias
// beyond; the log of the deletion names it whole wherever its line has room,
// by its alias where not, and never cuts it.
TEST_F(ListingWidthsTest, TheQuestionAndTheDeletionLogNameAFileWholeOrByItsAlias) {
  const std::string fits = std::string(46, 'b') + ".txt", wider = std::string(47, 'c') + ".txt";
  for (const auto& [name, shown] : {std::pair{fits, fits}, std::pair{wider, std::string("CCCCCC~1.TXT")}}) {
    drive.write(name, "x");
    browse(0, {kDel});
    EXPECT_NE(rowOf("Delete " + shown + " (Y/N)? [ ]"), 0) << screen();
    std::filesystem::remove(drive / name);
  }

  // Read-only files are not deleted: their line is the longer one.
  struct Logged {
    std::string name;
    bool readOnly;
    std::string line;
  };
  const std::string deletedFits(44, 'd'), deletedWider(45, 'e'), keptFits(19, 'f'), keptWider(20, 'g'),
      keptWiderStill(26, 'h');
  const Logged logged[] = {
      {deletedFits + ".txt", false, "Deleted " + deletedFits + ".txt"},
      {deletedWider + ".txt", false, "Deleted EEEEEE~1.TXT"},
      {keptFits + ".txt", true, "Not deleted (read-only, or gone) " + keptFits + ".txt"},
      {keptWider + ".txt", true, "Not deleted (read-only, or gone) GGGGGG~1.TXT"},
      {keptWiderStill + ".txt", true, "Not deleted (read-only, or gone) HHHHHH~1.TXT"},
  };
  for (const Logged& file : logged) {
    drive.write(file.name, "x");
    if (file.readOnly)
      std::filesystem::permissions(drive / file.name, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
  }
  browse(0, {kSpace, kSpace, kSpace, kSpace, kSpace, kDel, {'y', 21}});
  std::vector<std::string> lines = windowLines("[ Deleting ]");
  std::erase(lines, "");
  std::vector<std::string> expected;
  for (const Logged& file : logged) expected.push_back(file.line);
  expected.push_back("3 files were not deleted.  Press a key.");
  EXPECT_THAT(lines, ::testing::UnorderedElementsAreArray(expected)) << screen();
}

// The Sizes format leaves 57 cells to the name column: a name of 56 or 57
// cells is shown whole, one of 58 by its alias. A cell is a character of
// code page 437, whatever its bytes in UTF-8: 57 é fill the column as 57
// ASCII letters do; a character without a glyph is one marker cell, and the
// alias beside it counts too. The size column stands in the same place on
// every row.
TEST_F(ListingWidthsTest, ANameAsWideAsItsColumnIsShownWholeAndOneWiderByItsAlias) {
  constexpr size_t kColumn = 57, kSize = 13;
  std::string accented, ideographs;
  for (size_t i = 0; i < kColumn - 4; ++i) accented += "\xc3\xa9";  // é, one cell, two bytes
  for (size_t i = 0; i < 38; ++i) ideographs += "\xe5\x86\x99";     // 写, no glyph: one marker cell
  struct Row {
    std::string hostName;
    std::string shown;  // in code page 437
    size_t bytes;
    std::string size;  // as the column shows it
    bool directory = false;
  };
  const Row rows[] = {
      {std::string(52, 'h') + ".txt", std::string(52, 'h') + ".txt", 1, "1"},
      {std::string(53, 'i') + ".txt", std::string(53, 'i') + ".txt", 22, "22"},
      {std::string(54, 'j') + ".txt", "JJJJJJ~1.TXT", 333, "333"},
      {accented + ".txt", std::string(kColumn - 4, '\x82') + ".txt", 4444, "4,444"},
      {ideographs + ".txt", std::string(38, '\xFE') + ".txt (______~#.TXT)", 55555, "55,555"},
      {ideographs + "\xe5\x86\x99.txt", "______~#.TXT", 666666, "666,666"},
      {std::string(56, 'k'), std::string(56, 'k') + "/", 0, "<DIR>", true},
      {std::string(57, 'l'), "LLLLLL~1/", 0, "<DIR>", true},
  };
  for (const Row& row : rows) {
    if (row.directory)
      drive.makeDirectory(row.hostName);
    else
      drive.write(row.hostName, std::string(row.bytes, 'x'));
  }
  browse(1);
  size_t sizeColumn = std::string::npos;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    const std::string cells = padded(row.shown, kColumn) + "  " + rightAligned(row.size, kSize);
    const auto [at, start] = placeOf(cells);
    ASSERT_NE(at, 0) << screen();
    const size_t column = start + kColumn;
    if (sizeColumn == std::string::npos) sizeColumn = column;
    EXPECT_EQ(column, sizeColumn) << "the size column moved";
  }
}

// Sizes from 4 GiB on come whole, grouped in threes, right-aligned in one
// column however many digits they have; none wraps to what 32 bits would hold.
TEST_F(ListingWidthsTest, SizesOf4GiBAndMoreAreShownWhole) {
  struct Sized {
    const char* name;
    off_t size;
    const char* shown;
  };
  const Sized files[] = {
      {"A.DAT", 4294967295, "4,294,967,295"},
      {"B.DAT", 4294967296, "4,294,967,296"},
      {"C.DAT", 4294967297, "4,294,967,297"},
      {"D.DAT", 9999999999, "9,999,999,999"},
      {"E.DAT", 10000000000, "10,000,000,000"},
      {"F.DAT", 1099511627776, "1,099,511,627,776"},
      {"G.DAT", 12, "12"},
  };
  for (const Sized& file : files)
    if (!sparseFile(file.name, file.size)) GTEST_SKIP() << "the file system holds no file of " << file.size;
  const size_t widest = std::string("1,099,511,627,776").size();
  for (int rights : {1, 2, 3}) {
    SCOPED_TRACE(rights);
    browse(rights);
    size_t end = std::string::npos;
    for (const Sized& file : files) {
      const int at = rowOf(std::string(file.name) + " ");
      ASSERT_NE(at, 0) << screen();
      const std::string row = screenRow(at);
      const std::string field = "  " + rightAligned(file.shown, widest);
      const size_t found = row.find(field);
      ASSERT_NE(found, std::string::npos) << row;
      if (end == std::string::npos) end = found + field.size();
      EXPECT_EQ(found + field.size(), end) << "the sizes end in one column";
    }
  }
}

}  // namespace
