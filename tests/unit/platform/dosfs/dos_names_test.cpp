// DOS names, aliases and wild card patterns.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_names.h"

namespace {

using namespace pc;

// A null in the plain column expects plainName to give back nothing. The rows pin the limits: a
// base of eight characters passes and nine fails, an extension of four fails, and so do a second
// dot, a leading or trailing dot, a space, a plus sign, a control character, bytes above ASCII and
// the empty name. Small letters are no obstacle, since the result comes back in capitals.
TEST(DosNames, PlainNamesAndWhatNeedsAnAlias) {
  struct Case {
    const char* host;
    const char* plain;  // nullptr: needs an alias
  };
  for (const Case& c : std::vector<Case>{{"readme.txt", "README.TXT"},
                                         {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
                                         {"a", "A"},
                                         {"{x}~1.$$$", "{X}~1.$$$"},
                                         {"Long File Name.txt", nullptr},
                                         {"ABCDEFGHI.TXT", nullptr},
                                         {"a.text", nullptr},
                                         {"a.b.c", nullptr},
                                         {".profile", nullptr},
                                         {"foo.", nullptr},
                                         {"a+b", nullptr},
                                         {"tab\there", nullptr},
                                         {"caf\xc3\xa9", nullptr},
                                         {"", nullptr}}) {
    std::optional<std::string> plain = dos_names::plainName(c.host);
    if (c.plain)
      EXPECT_EQ(plain, std::optional<std::string>(c.plain)) << c.host;
    else
      EXPECT_FALSE(plain) << c.host;
  }
}

// The tilde and number come out of the eight characters of the base, so the basis shrinks as the
// number grows. LONGFI~1 keeps six letters, LONGF~10 keeps five, X~123456 keeps one and ~1234567
// keeps none. Spaces and leading dots are dropped, while a character DOS refuses becomes one
// underscore, even where it takes two bytes in UTF-8.
TEST(DosNames, AliasesKeepWhatDosAllows) {
  struct Case {
    const char* host;
    unsigned number;
    const char* alias;
  };
  for (const Case& c : std::vector<Case>{{"Long File Name.txt", 1, "LONGFI~1.TXT"},
                                         {"archive.tar.gz", 2, "ARCHIV~2.GZ"},
                                         {".profile", 1, "PROFIL~1"},
                                         {"a+b=c.html", 1, "A_B_C~1.HTM"},
                                         {"caf\xc3\xa9 menu.txt", 1, "CAF_ME~1.TXT"},
                                         {"...", 1, "_~1"},
                                         {"Long File Name.txt", 10, "LONGF~10.TXT"},
                                         {"x", 123456, "X~123456"},
                                         {"xy", 1234567, "~1234567"}}) {
    EXPECT_EQ(dos_names::aliasName(dos_names::aliasBasis(c.host), c.number), c.alias) << c.host;
  }
}

// Pattern and name are both brought to a padded form and then compared position by position. That
// is why "*" misses README.TXT: its extension is all padding, and T does not equal padding.
// "?.TXT" misses AB.TXT in the same way, at the second position of the base.
TEST(DosNames, WildCardsMatchAsDosMatchesThem) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"*.*", "README.TXT", true},
                                         {"*.*", "README", true},
                                         {"*.*", "..", true},
                                         {"*", "README", true},
                                         {"*", "README.TXT", false},
                                         {"R*.TXT", "REPORT.TXT", true},
                                         {"R*.TXT", "README.DOC", false},
                                         {"R*X.TXT", "README.TXT", true},  // after '*' nothing counts
                                         {"?.TXT", "A.TXT", true},
                                         {"?.TXT", "AB.TXT", false},
                                         {"A?.TXT", "A.TXT", true},  // '?' also matches the padding
                                         {"*.T?", "A.T", true},
                                         {"*.", "MAKEFILE", true},
                                         {"*.", "MAKE.BAT", false},
                                         {"REPORT.TXT", "REPORT.TXT", true},
                                         {"REPORT.TXT", "REPORTS.TXT", false}}) {
    std::optional<std::string> pattern = dos_names::patternTemplate(c.pattern);
    // The next line dereferences the optional, so a refused pattern has to end the test here.
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(dos_names::matches(*pattern, dos_names::templateForm(c.name)), c.match) << c.pattern << " " << c.name;
  }
  // Refused in turn: an empty pattern, a base of nine characters, an extension of four, a second
  // dot, a character DOS forbids, a space, and an extension with no base before it.
  for (const char* bad : {"", "ABCDEFGHI.*", "*.TEXT", "A.B.C", "A|B.*", "A B.*", ".TXT"})
    EXPECT_FALSE(dos_names::patternTemplate(bad)) << bad;
}

// Here the dot is an ordinary character, so "*.*" needs a real one and misses Makefile, unlike the
// short form above. A question mark stands for one whole character, not one byte: it takes all
// three bytes of the UTF-8 sequence. Case folding reaches accented letters too, as byte 82 hex of
// the code page matches both the capital and the small e acute. A trailing space in the pattern
// counts.
TEST(DosNames, LongNamePatternsMatchAcrossDotsWithoutRegardToCase) {
  struct Case {
    const char* pattern;   // code page 437
    const char* hostName;  // UTF-8
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"*.TXT", "notes.old.txt", true},
                                         {"*.TXT", "notes.txt.old", false},
                                         {"*", "", true},
                                         {"*.*", "Makefile", false},
                                         {"A*B*C", "aXbYbZc", true},
                                         {"A*B*C", "aXbYbZ", false},
                                         {"**X", "xx", true},
                                         {"?", "\xe2\x82\xac", true},  // a character the code page lacks
                                         {"\x82T\x82", "\xc3\x89t\xc3\xa9", true},
                                         {"NOTES ", "notes", false}}) {
    EXPECT_EQ(dos_names::matchesLongName(c.pattern, c.hostName), c.match) << c.pattern << " " << c.hostName;
  }
  for (const char* bad : {"", ".", "..", "A\tB", "A\\B"}) EXPECT_FALSE(dos_names::isLongNamePattern(bad)) << bad;
}

}  // namespace
