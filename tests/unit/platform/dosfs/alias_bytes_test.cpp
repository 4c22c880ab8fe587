// Aliases of host names whose bytes lie at the edges of UTF-8: characters
// whose last bytes are the least and the greatest continuation bytes, the
// greatest characters of each length, and bytes that are no UTF-8 at all.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dosfs/dos_name_table.h"
#include "platform/dosfs/dos_names.h"

namespace {

using namespace pc;

// Each character stands for one '_' in an alias, whatever its length and
// however its continuation bytes end (0x80 and 0xBF alike).
TEST(AliasBytes, EachUtf8CharacterIsOneUnderscore) {
  struct Case {
    const char* what;
    std::string host;
    const char* alias;
  } cases[] = {
      {"U+0080, ending in 0x80", "a\xc2\x80z.txt", "A_Z~1.TXT"},
      {"U+00BF, ending in 0xBF", "a\xc2\xbfz.txt", "A_Z~1.TXT"},
      {"U+07FF, the greatest of two bytes", "a\xdf\xbfz.txt", "A_Z~1.TXT"},
      {"U+0800, the least of three bytes", "a\xe0\xa0\x80z.txt", "A_Z~1.TXT"},
      {"U+FFFF, the greatest of three bytes", "a\xef\xbf\xbfz.txt", "A_Z~1.TXT"},
      {"U+10000, the least of four bytes", "a\xf0\x90\x80\x80z.txt", "A_Z~1.TXT"},
      {"U+10FFFF, the greatest character", "a\xf4\x8f\xbf\xbfz.txt", "A_Z~1.TXT"},
      {"in the extension", "x.\xc2\xbf\xc2\x80\xef\xbf\xbf", "X~1.___"},
      {"before the base is cut",
       "\xf4\x8f\xbf\xbf\xc2\xbf\xc2\x80"
       "abcdefgh.txt",
       "___ABC~1.TXT"},
      {"a whole base of them", "\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf\xc2\xbf", "______~1"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_names::aliasName(dos_names::aliasBasis(c.host), 1), c.alias) << c.what;
}

// Names at the edges of UTF-8 and names of bytes that are none, with ASCII
// names their aliases could be taken for: every one gets a valid 8.3 name of
// its own that leads back to it.
TEST(AliasBytes, EveryNameGetsAValidNameOfItsOwn) {
  const std::vector<std::string> hosts = {"a\xc2\x80z.txt", "a\xc2\xbfz.txt", "a\xdf\xbfz.txt", "a\xe0\xa0\x80z.txt",
                                          "a\xef\xbf\xbfz.txt", "a\xf0\x90\x80\x80z.txt", "a\xf4\x8f\xbf\xbfz.txt",
                                          // no UTF-8: lone continuation bytes at both ends of their range, a lead
                                          // byte without its continuation, overlong forms, a surrogate, a value
                                          // past U+10FFFF, bytes that never occur
                                          "a\x80z.txt", "a\xbfz.txt", "a\xc2z.txt", "a\xe0\xa0z.txt", "a\xc0\xafz.txt",
                                          "a\xe0\x80\xafz.txt", "a\xed\xa0\x80z.txt", "a\xf4\x90\x80\x80z.txt",
                                          "a\xfez.txt", "a\xffz.txt", "\x80", "\xbf", "\x80\xbf.\xbf\x80", "\xff",
                                          "\xc0\x80",
                                          // ASCII names alike
                                          "az.txt", "a_z.txt", "AZ~1.TXT", "A_Z~1.TXT", "_~1"};
  DosNameTable table;
  table.update(std::vector<std::string_view>(hosts.begin(), hosts.end()));
  std::set<std::string> given;
  for (const std::string& host : hosts) {
    std::optional<std::string_view> dosName = table.dosName(host);
    ASSERT_TRUE(dosName) << host;
    EXPECT_TRUE(dos_names::isValidName(*dosName)) << *dosName;
    EXPECT_TRUE(given.insert(std::string(*dosName)).second) << *dosName << " given twice";
    EXPECT_EQ(table.hostName(*dosName), std::optional<std::string_view>(host)) << *dosName;
  }
  EXPECT_EQ(table.entries().size(), hosts.size());
}

}  // namespace
