// UTF-8 told from other bytes, and turned into code page 437 with a marker
// for what the code page lacks.
#include "platform/common/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437, WellFormedUtf8IsToldFromOtherBytes) {
  struct Case {
    const char* text;
    bool utf8;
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
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xc3\x28", false},          // no continuation
  };
  for (const Case& c : cases) EXPECT_EQ(pc::cp437::isUtf8(c.text), c.utf8) << testing::PrintToString(c.text);
}

TEST(Cp437, Utf8BecomesTheCodePageWithTheMarkerWhereItHasNoGlyph) {
  EXPECT_EQ(pc::cp437::fromUtf8("caf\xc3\xa9 \xe2\x86\x92 \xe2\x82\xac", '#'), "caf\x82 \x1a #");
  EXPECT_EQ(pc::cp437::fromUtf8("\xe2\x82\xac"), "?") << "the default marker";
  EXPECT_EQ(pc::cp437::fromUtf8("\xe2\x95\x94\xe2\x95\x90\xc2\xbd", '#'), "\xc9\xcd\xab") << "frames and fractions";
}

}  // namespace
