// Reading the lines of a DOS text file into a list.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

class TextFileLinesTest : public PcTest {
 protected:
  // A list with elements 0 to 10, each holding "old".
  static TextList oldList() { return TextList(11, "old"); }

  static std::string numberedLines(int count, const char* end = "\r\n") {
    std::string out;
    for (int k = 1; k <= count; ++k) out += "L" + std::to_string(k) + end;
    return out;
  }
};

struct ContentCase {
  const char* name;
  std::string content;
  int16_t count;
  std::vector<std::string> lines;  // expected in elements 1, 2, ...
};

TEST_F(TextFileLinesTest, LineEndsEndOfFileMarkAndCapacity) {
  const std::vector<std::string> tenLines = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10"};
  const ContentCase cases[] = {
      {"three CR LF lines", "one\r\ntwo\r\nthree\r\n", 3, {"one", "two", "three"}},
      {"last line without its end", "one\r\ntwo", 2, {"one", "two"}},
      {"ten lines fill the list exactly", numberedLines(10), 10, tenLines},
      {"eleven lines", numberedLines(11), -10, tenLines},
      {"an empty eleventh line still counts", numberedLines(10) + "\r\n", -10, tenLines},
      {"eleven lines, the last without its end", numberedLines(10) + "L11", -10, tenLines},
      {"bare line feeds", "one\ntwo\n", 2, {"one", "two"}},
      {"a lone carriage return", "one\rtwo\r\n", 2, {"one", "two"}},
      {"Ctrl-Z after the last line", "one\r\ntwo\r\n\x1a", 2, {"one", "two"}},
      {"Ctrl-Z inside a line ends the file", "one\x1agarbage\r\nmore\r\n", 1, {"one"}},
      {"empty lines are kept", "\r\n\r\nx", 3, {"", "", "x"}},
      {"bytes above 127 stay as they are", "caf\x82\r\n\xb3\xc4\r\n", 2, {"caf\x82", "\xb3\xc4"}},
      {"CR and LF in two reads", std::string(4095, 'x') + "\r\nb", 2, {std::string(4095, 'x'), "b"}},
      {"a line longer than a read", std::string(9000, 'y') + "\r\nz", 2, {std::string(9000, 'y'), "z"}},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    drive.write("NOTES.TXT", c.content);
    TextList lines = oldList();
    int16_t count = 99;
    ReadTextLines("NOTES.TXT", count, lines);
    EXPECT_EQ(count, c.count);
    for (size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(lines[k + 1], c.lines[k]) << "element " << k + 1;
    for (size_t k = c.lines.size() + 1; k < lines.size(); ++k) EXPECT_EQ(lines[k], "old") << "element " << k;
    EXPECT_EQ(lines[0], "old");
  }
}

TEST_F(TextFileLinesTest, NothingToReadGivesZeroAndLeavesTheListAlone) {
  drive.write("EMPTY.TXT", "");
  drive.write("MARK.TXT", "\x1a rest");
  drive.write("A.TXT", "a\r\n");
  drive.makeDirectory("SUB");
  for (const char* name : {"", "MISSING.TXT", "NODIR\\A.TXT", "EMPTY.TXT", "MARK.TXT", "SUB", "*.TXT", "A.?XT"}) {
    SCOPED_TRACE(name);
    TextList lines = oldList();
    int16_t count = 99;
    ReadTextLines(name, count, lines);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lines, oldList());
  }
}

TEST_F(TextFileLinesTest, NamesWithDriveAndDirectoryInAnyCase) {
  drive.write("SUB/READ.ME", "first\r\nsecond\r\n");
  for (const char* name : {"SUB\\READ.ME", "c:\\sub\\read.me", "sub\\..\\SUB\\Read.Me"}) {
    SCOPED_TRACE(name);
    TextList lines(3);
    int16_t count = 0;
    ReadTextLines(name, count, lines);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lines[1], "first");
    EXPECT_EQ(lines[2], "second");
  }
}

TEST_F(TextFileLinesTest, LeavesNoFileOpen) {
  // DOS has a small number of handles: reading many times must give each back.
  drive.write("A.TXT", "a\r\nb\r\nc\r\n");
  for (int i = 0; i < 100; ++i) {
    TextList lines(2);
    int16_t count = 0;
    ReadTextLines("A.TXT", count, lines);
    ASSERT_EQ(count, -1) << "read " << i;
  }
}

}  // namespace
