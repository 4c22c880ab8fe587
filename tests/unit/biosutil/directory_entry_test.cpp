// Decoding the found entry of a search buffer.
#include <gtest/gtest.h>

#include "biosutil.h"

using namespace lxorb;

namespace {

Text bufferWith(int attributes, unsigned time, unsigned date, uint32_t size, const Text& name) {
  Text buffer(kFindBufferLength, '\0');
  buffer[21] = text::byteChar(attributes);
  buffer[22] = text::byteChar(time & 0xFF);
  buffer[23] = text::byteChar(time >> 8);
  buffer[24] = text::byteChar(date & 0xFF);
  buffer[25] = text::byteChar(date >> 8);
  for (int i = 0; i < 4; ++i) buffer[26 + i] = text::byteChar((size >> (8 * i)) & 0xFF);
  buffer.replace(30, name.size(), name);
  return buffer;
}

unsigned timeWord(unsigned hours, unsigned minutes, unsigned seconds) {
  return hours << 11 | minutes << 5 | seconds / 2;
}
unsigned dateWord(unsigned year, unsigned month, unsigned day) { return (year - 1980) << 9 | month << 5 | day; }

TEST(DecodeDirEntry, TimesOnTheTwelveHourClock) {
  struct Case {
    unsigned word;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{timeWord(13, 5, 58), " 1:05:58pm"},
                                         {0, "12:00:00am"},
                                         {timeWord(12, 0, 0), "12:00:00pm"},
                                         {timeWord(12, 30, 2), "12:30:02pm"},
                                         {timeWord(9, 7, 0), " 9:07:00am"},
                                         {timeWord(23, 59, 58), "11:59:58pm"},
                                         {29, "12:00:58am"},
                                         {0xFFFF, "19:63:62pm"}}) {  // out of range: shown as stored
    DirEntry entry;
    DecodeDirEntry(bufferWith(0, c.word, 0, 0, "A"), entry);
    EXPECT_EQ(entry.time, c.text) << c.word;
  }
}

TEST(DecodeDirEntry, DatesMonthDayYear) {
  struct Case {
    unsigned word;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{dateWord(1989, 12, 25), "12-25-1989"},
                                         {dateWord(1990, 1, 5), " 1-05-1990"},
                                         {0, " 0-00-1980"},
                                         {dateWord(2015, 7, 4), " 7-04-2015"},
                                         {dateWord(2050, 2, 28), " 2-28-2050"},
                                         {dateWord(2107, 12, 31), "12-31-2107"},
                                         {15 << 5 | 31, "15-31-1980"}}) {
    DirEntry entry;
    DecodeDirEntry(bufferWith(0, 0, c.word, 0, "A"), entry);
    EXPECT_EQ(entry.date, c.text) << c.word;
  }
}

TEST(DecodeDirEntry, NameAttributesAndSize) {
  DirEntry entry;
  DecodeDirEntry(bufferWith(0x21, 0, 0, 123456, "README.TXT"), entry);
  EXPECT_EQ(entry.name, "README.TXT  ");
  EXPECT_EQ(entry.attributes, 0x21);
  EXPECT_EQ(entry.size, 123456);
  DecodeDirEntry(bufferWith(0x10, 0, 0, 0, "ABCDEFGH.TXT"), entry);
  EXPECT_EQ(entry.name, "ABCDEFGH.TXT");
  EXPECT_EQ(entry.size, 0);
  DecodeDirEntry(bufferWith(0xFF, 0, 0, 0x80000000u, "X"), entry);
  EXPECT_EQ(entry.name, "X           ");
  EXPECT_EQ(entry.attributes, 255);
  EXPECT_EQ(entry.size, INT32_MIN);
  // No terminating byte in the name area: cut to 12.
  Text full = bufferWith(0, 0, 0, 0, "");
  full.replace(30, 13, "ABCDEFGHIJKLM");
  DecodeDirEntry(full, entry);
  EXPECT_EQ(entry.name, "ABCDEFGHIJKL");
  // A buffer shorter than a DTA reads as zeros where it ends.
  DecodeDirEntry(Text(26, '\x01'), entry);
  EXPECT_EQ(entry.attributes, 1);
  EXPECT_EQ(entry.date, " 8-01-1980");
  EXPECT_EQ(entry.size, 0);
  EXPECT_EQ(entry.name, text::spaces(12));
}

}  // namespace
