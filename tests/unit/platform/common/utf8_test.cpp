// Well-formed UTF-8 told from other bytes, read a character at a time and
// written back.
#include "platform/common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pc;

TEST(Utf8, WellFormedTextIsToldFromOtherBytes) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"plain ASCII", true},
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80", true},  // two, three and four bytes
      {"caf\xe9", false},                                   // Latin-1
      {"\xc3", false},                                      // cut short
      {"\xe2\x86", false},
      {"\x80", false},      // a stray continuation
      {"\xc0\xaf", false},  // overlong
      {"\xe0\x80\xaf", false},
      {"\xf0\x80\x80\xaf", false},
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xc3\x28", false},  // no continuation
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::isValid(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, TheFirstCharacterAndItsLength) {
  struct Case {
    std::string text;
    char32_t value;
    size_t length;
  };
  const Case cases[] = {
      {"A\xc3\xa9", U'A', 1},
      {"\xc3\xa9z", 0xE9, 2},
      {"\xe2\x82\xac", 0x20AC, 3},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"\xed\x9f\xbf", 0xD7FF, 3},  // the last before the surrogates
      {"\xe2\x82", 0, 0},
      {"\xc0\xaf", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    utf8::Character read = utf8::decodeFirst(c.text);
    EXPECT_EQ(read.length, c.length) << testing::PrintToString(c.text);
    if (c.length > 0) {
      EXPECT_EQ(read.value, c.value) << testing::PrintToString(c.text);
    }
  }
}

TEST(Utf8, WhatIsWrittenReadsBack) {
  for (char32_t c : {U'\0', U'~', char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF}, char32_t{0x10000},
                     char32_t{0x10FFFF}}) {
    std::string bytes = utf8::encode(c);
    utf8::Character read = utf8::decodeFirst(bytes);
    EXPECT_EQ(read.length, bytes.size()) << static_cast<uint32_t>(c);
    EXPECT_EQ(read.value, c);
  }
}

}  // namespace
