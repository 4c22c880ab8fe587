// UTF-8 turned into code page 437, with a marker for what the code page
// lacks and for bytes that are no character.
#include "platform/common/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437, Utf8BecomesTheCodePageWithTheMarkerWhereItHasNoGlyph) {
  EXPECT_EQ(pc::cp437::fromUtf8("caf\xc3\xa9 \xe2\x86\x92 \xe2\x82\xac", '#'), "caf\x82 \x1a #");
  EXPECT_EQ(pc::cp437::fromUtf8("\xe2\x82\xac"), "?") << "the default marker";
  EXPECT_EQ(pc::cp437::fromUtf8("\xe2\x95\x94\xe2\x95\x90\xc2\xbd", '#'), "\xc9\xcd\xab") << "frames and fractions";
}

// A byte that starts no well-formed character is one marker; an overlong
// form never passes for the character it spells ('/' or '*' in a name).
TEST(Cp437, BytesThatAreNoCharacterBecomeOneMarkerEach) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  const Case cases[] = {
      {"a\xe2\x82z", "a##z"},          // cut short
      {"\x80\xbf", "##"},              // stray continuations
      {"\xc0\xaf.TXT", "##.TXT"},      // an overlong '/'
      {"\xe0\x80\xaa", "###"},         // an overlong '*'
      {"\xed\xa0\x80", "###"},         // a surrogate
      {"\xf5\x80\x80\x80x", "####x"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(pc::cp437::fromUtf8(c.utf8, '#'), c.cp437) << testing::PrintToString(c.utf8);
}

}  // namespace
