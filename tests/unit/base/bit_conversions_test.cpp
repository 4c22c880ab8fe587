// Words to and from binary texts, bytes and bits. The routines need no
// virtual PC.
#include <gtest/gtest.h>

#include <vector>

#include "scrnutil.h"

using namespace lxorb;

namespace {

// Checks the conversions between a signed 16-bit word and its text of binary digits, its two bytes
// and its single bits. The routines hand their answers back through reference arguments, so most
// tests walk a table of cases and preload the output with a value that no case expects. A routine
// that writes nothing then fails, and the tests for bits outside the word use the same preload to
// prove that nothing was written. In the texts bit 15 stands leftmost and bit 0 rightmost, and the
// long runs of digits come from two small helpers.
Text zeros(size_t n) { return Text(n, '0'); }
Text ones(size_t n) { return Text(n, '1'); }

TEST(BinaryTextTest, FormatGivesSixteenDigitsBitFifteenFirst) {
  struct Case {
    int16_t value;
    Text text;
  };
  for (const Case& c : std::vector<Case>{{0, zeros(16)},
                                         {-1, ones(16)},
                                         {-32768, "1" + zeros(15)},
                                         {5, zeros(13) + "101"},
                                         {0x1234, "0001001000110100"},
                                         {32767, "0" + ones(15)}}) {
    // The old content has to be replaced, not added to: afterwards the text is exactly the sixteen
    // digits.
    Text text = "left over";
    FormatBinaryWord(c.value, text);
    EXPECT_EQ(text, c.text) << c.value;
  }
}

TEST(BinaryTextTest, ParseReadsTheLastSixteenCharactersAndCountsOnlyOnes) {
  struct Case {
    Text text;
    int16_t value;
  };
  // Digits count from the right end, so "101" is 4 + 1 = 5 with the missing places taken as 0.
  // Blanks, an x and a zero byte keep their place but add nothing. The last case gives the length
  // 3 because a plain C string would end at the zero byte, and its literal is split because "\01"
  // would be read as one octal escape.
  for (const Case& c : std::vector<Case>{{"", 0},
                                         {"101", 5},
                                         {ones(16), -1},
                                         {"1" + zeros(15), -32768},
                                         {"1111" + zeros(15) + "1", 1},  // 20 characters: the first four are dropped
                                         {"1x1", 5},
                                         {" 1 1", 5},
                                         {"0001001000110100", 0x1234},
                                         {Text("1\0"
                                               "1",
                                               3),
                                          5}}) {
    int16_t value = 99;
    ParseBinaryWord(c.text, value);
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(BinaryTextTest, FormatThenParseGivesTheWordBack) {
  // The counter is an int because an int16_t can never exceed 32767, so the loop would have no
  // end. Steps of 97 try 676 words spread over the whole signed range.
  for (int v = -32768; v <= 32767; v += 97) {
    int16_t value = static_cast<int16_t>(v), back = 0;
    Text text;
    FormatBinaryWord(value, text);
    ParseBinaryWord(text, back);
    ASSERT_EQ(back, value);
  }
}

TEST(BinaryTextTest, SetDigitFillsWithZerosAndKeepsOtherCharacters) {
  struct Case {
    Text text;
    int16_t bit, state;
    Text result;
  };
  // The text is first brought to sixteen characters, filled or cut at the left, and then the
  // character at index 15 - bit is replaced. "xy" and sixteen ones with bit 3 cleared lose the
  // "xy" and become twelve ones, a 0 and three ones. Every state but 0 writes a '1', as 7 and -1
  // show; SetBit further down differs in this.
  for (const Case& c : std::vector<Case>{{"", 0, 1, zeros(15) + "1"},
                                         {"11", 15, 7, "1" + zeros(13) + "11"},
                                         {ones(16), 0, 0, ones(15) + "0"},
                                         {ones(16), 15, 0, "0" + ones(15)},
                                         {"a b", 1, 1, zeros(13) + "a1b"},  // the blank is replaced, the rest stays
                                         {"xy" + ones(16), 3, 0, ones(12) + "0111"},
                                         {"1", 1, -1, zeros(14) + "11"}}) {
    Text text = c.text;
    SetBinaryDigit(text, c.bit, c.state);
    EXPECT_EQ(text, c.result) << '"' << c.text << "\" bit " << c.bit;
  }
}

TEST(BinaryTextTest, SetDigitOutsideTheWordChangesNoDigit) {
  // -1 and 16 lie just outside the word. The two ends of the int16_t range are there because 15 -
  // bit becomes 32783 for -32768, which no longer fits in sixteen bits.
  for (int16_t bit : {int16_t(-1), int16_t(16), int16_t(17), int16_t(-32768), int16_t(32767)}) {
    Text shortText = "101";
    SetBinaryDigit(shortText, bit, 1);
    EXPECT_EQ(shortText, zeros(13) + "101") << bit;
    // The text is still brought to sixteen characters although no digit is set: the leading "1x"
    // goes and the ones stay.
    Text longText = "1x" + ones(16);
    SetBinaryDigit(longText, bit, 0);
    EXPECT_EQ(longText, ones(16)) << bit;
  }
}

TEST(BinaryTextTest, TestDigitReadsTheCharacterOfTheBit) {
  struct Case {
    Text text;
    int16_t bit, result;
  };
  // Places beyond the left end of a short text read as 0, and so does a character that is not '1'.
  for (const Case& c : std::vector<Case>{{"1", 0, 1},
                                         {"1", 1, 0},
                                         {"", 0, 0},
                                         {"1" + zeros(15), 15, 1},
                                         {"1" + zeros(15), 14, 0},
                                         {"x1", 1, 0},
                                         {"1" + zeros(16), 15, 0}}) {  // 17 characters: the first is dropped
    int16_t result = 9;
    TestBinaryDigit(c.text, c.bit, result);
    EXPECT_EQ(result, c.result) << '"' << c.text << "\" bit " << c.bit;
  }
}

TEST(BinaryTextTest, TestDigitOutsideTheWordLeavesTheResult) {
  for (int16_t bit : {int16_t(-1), int16_t(16), int16_t(-32768), int16_t(32767)}) {
    // 7 is neither of the two answers a digit can give, so a write of either would show.
    int16_t result = 7;
    TestBinaryDigit(ones(16), bit, result);
    EXPECT_EQ(result, 7) << bit;
  }
}

TEST(WordBytesTest, SplitGivesUnsignedBytesAlsoForNegativeWords) {
  struct Case {
    int16_t value, high, low;
  };
  // 0x1234 is 18 * 256 + 52. The negative words show that neither half carries a sign: -1 is
  // 0xFFFF and gives 255 twice, and -32768 is 0x8000 and gives 128 and 0.
  for (const Case& c : std::vector<Case>{{0x1234, 18, 52},
                                         {-1, 255, 255},
                                         {-32768, 128, 0},
                                         {0, 0, 0},
                                         {255, 0, 255},
                                         {256, 1, 0},
                                         {static_cast<int16_t>(0x80FF), 128, 255}}) {
    // -7 cannot be a byte between 0 and 255, so both outputs must have been written.
    int16_t high = -7, low = -7;
    SplitWord(c.value, high, low);
    EXPECT_EQ(high, c.high) << c.value;
    EXPECT_EQ(low, c.low) << c.value;
  }
}

TEST(WordBytesTest, JoinWrapsAtSixteenBitsAndDoesNotMaskLow) {
  struct Case {
    int16_t high, low, value;
  };
  // The result is high * 256 + low, kept to sixteen bits and read as signed. So 256 and 0 make
  // 65536, which wraps to 0; 1 and -1 make 255; 127 and 256 make 32768, which reads as -32768.
  for (const Case& c : std::vector<Case>{{18, 52, 4660},
                                         {255, 255, -1},
                                         {256, 0, 0},
                                         {0, 300, 300},
                                         {128, 0, -32768},
                                         {1, 255, 511},
                                         {127, 256, -32768},  // low carries into the sign bit
                                         {0, -1, -1},
                                         {1, -1, 255},
                                         {-1, 0, static_cast<int16_t>(0xFF00)}}) {
    int16_t value = 99;
    JoinBytes(c.high, c.low, value);
    EXPECT_EQ(value, c.value) << c.high << ", " << c.low;
  }
}

TEST(WordBitsTest, SetBitSetsOnlyForStateOneAndIgnoresBitsOutsideTheWord) {
  struct Case {
    int16_t value, bit, state, result;
  };
  // A state of 2, -1 or 7 clears the bit just as 0 does. Clearing bit 15 of -1 leaves 0x7FFF,
  // which is 32767, and setting it in 0 gives -32768. Bits 16, -1 and -32768 leave the 5 alone.
  for (const Case& c : std::vector<Case>{{0, 15, 1, -32768},
                                         {-1, 0, 0, -2},
                                         {-1, 0, 2, -2},
                                         {-1, 15, -1, 32767},
                                         {4, 2, 0, 0},
                                         {0, 2, 0, 0},  // a clear bit stays clear
                                         {4, 2, 1, 4},
                                         {0, 3, 1, 8},
                                         {0, 3, 7, 0},
                                         {5, 16, 1, 5},
                                         {5, 16, 0, 5},
                                         {5, -1, 0, 5},
                                         {5, -32768, 1, 5}}) {
    int16_t value = c.value;
    SetBit(value, c.bit, c.state);
    EXPECT_EQ(value, c.result) << c.value << " bit " << c.bit << " state " << c.state;
  }
}

TEST(WordBitsTest, TestBitReadsEachBitAndLeavesTheResultOutsideTheWord) {
  // Each hex digit of 0x8421 has one bit set, each time at another place: bits 15, 10, 5 and 0. A
  // reversed bit order would pass here, since the pattern is its own mirror image, but a shift by
  // one would not. The cast is needed because 0x8421 is above 32767.
  const int16_t value = static_cast<int16_t>(0x8421);
  for (int16_t bit = 0; bit < 16; ++bit) {
    int16_t result = 9;
    TestBit(value, bit, result);
    EXPECT_EQ(result, (bit == 0 || bit == 5 || bit == 10 || bit == 15) ? 1 : 0) << bit;
  }
  // The word -1 has every bit set, so a bit number wrapped into the range 0 to 15 would read 1
  // instead of leaving the 9.
  for (int16_t bit : {int16_t(16), int16_t(-1), int16_t(100)}) {
    int16_t result = 9;
    TestBit(-1, bit, result);
    EXPECT_EQ(result, 9) << bit;
  }
}

}  // namespace
