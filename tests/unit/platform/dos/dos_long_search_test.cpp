// The long-name searches (INT 21h 714Eh, 714Fh, 71A1h): the host name beside
// the DOS name in the caller's find-data record; and what both these and
// find first (4Eh) match.
#include <map>
#include <set>
#include <string>

#include "biosutil.h"
#include "dos_fixture.h"
#include "platform/dos/dos_long_search.h"

namespace {

namespace fd = pc::find_data;
using lxorb::Text;

struct Found {
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint32_t written = 0;  // DOS time and date
  std::string longName, shortName;
  uint16_t conversion = 0;
};

class LongNameSearchTest : public DosDriveTest {
 protected:
  // Every entry a search of `spec` finds, by long name; the search is closed.
  std::map<std::string, Found> findAll(const std::string& spec, uint16_t cx = 0x16, int* error = nullptr) {
    std::map<std::string, Found> all;
    std::string record(fd::kSize, '\0');
    pc::Placement placed(record, true);
    pc::Registers r;
    r.ax = 0x714E;
    r.cx = cx;
    r.si = 1;
    std::string asciiz = spec + '\0';
    pc::Placement name(asciiz);
    r.ds = name.segment();
    r.dx = name.offset();
    r.es = placed.segment();
    r.di = placed.offset();
    pc::interrupt(0x21, r);
    if (error) *error = r.carry() ? r.ax : 0;
    if (r.carry()) return all;
    const uint16_t handle = r.ax;
    for (uint16_t conversion = r.cx;;) {
      Found found = read(placed);
      found.conversion = conversion;
      EXPECT_FALSE(all.count(found.longName)) << found.longName;
      all[found.longName] = found;
      pc::Registers next;
      next.ax = 0x714F;
      next.bx = handle;
      next.es = placed.segment();
      next.di = placed.offset();
      pc::interrupt(0x21, next);
      if (next.carry()) {
        EXPECT_EQ(next.ax, 18) << "a search ends with no more files";
        break;
      }
      conversion = next.cx;
    }
    pc::Registers close;
    close.ax = 0x71A1;
    close.bx = handle;
    pc::interrupt(0x21, close);
    EXPECT_FALSE(close.carry());
    pc::interrupt(0x21, close);
    EXPECT_TRUE(close.carry()) << "a closed handle is no search";
    EXPECT_EQ(close.ax, 6);
    return all;
  }

  // The DOS names that 4Eh and 4Fh find (normal files), as the DTA holds them.
  static std::set<std::string> found(const std::string& spec) {
    std::set<std::string> names;
    Text buffer;
    int16_t done = 0;
    const int16_t normalFiles = 0;
    for (lxorb::FindFirstEntry(spec, buffer, done, normalFiles); done == 0;
         lxorb::FindNextEntry(spec, buffer, done, normalFiles))
      names.insert(buffer.substr(30, buffer.find('\0', 30) - 30));
    return names;
  }

  static Found read(const pc::Placement& placed) {
    auto byteAt = [&](uint16_t at) { return pc::peek(placed.segment(), static_cast<uint16_t>(placed.offset() + at)); };
    auto number = [&](uint16_t at, int size) {
      uint64_t value = 0;
      for (int i = size - 1; i >= 0; --i) value = value << 8 | byteAt(static_cast<uint16_t>(at + i));
      return value;
    };
    auto text = [&](uint16_t at, uint16_t space) {
      std::string out;
      for (uint16_t i = 0; i < space && byteAt(static_cast<uint16_t>(at + i)); ++i)
        out += static_cast<char>(byteAt(static_cast<uint16_t>(at + i)));
      return out;
    };
    Found found;
    found.attributes = static_cast<uint32_t>(number(fd::kAttributes, 4));
    found.size = number(fd::kSizeHigh, 4) << 32 | number(fd::kSizeLow, 4);
    found.written = static_cast<uint32_t>(number(fd::kWritten, 4));
    found.longName = text(fd::kLongName, fd::kLongNameSpace);
    found.shortName = text(fd::kShortName, 14);
    return found;
  }
};

TEST_F(LongNameSearchTest, TheLongNameComesBesideTheShortOneWithTheEntrysFigures) {
  drive.write("Holiday Photo \xe2\x82\xac caf\xc3\xa9.jpg", "12345");  // the euro sign has no byte; é has
  std::map<std::string, Found> all = findAll("*.*", 0x10);             // directories allowed
  ASSERT_TRUE(all.count("Long File Name.txt")) << "the host name as it stands";
  EXPECT_EQ(all["Long File Name.txt"].shortName, "LONGFI~1.TXT");
  EXPECT_EQ(all["Long File Name.txt"].size, 4u);
  EXPECT_EQ(all["Long File Name.txt"].conversion, 0);
  ASSERT_TRUE(all.count("README.TXT"));
  EXPECT_EQ(all["README.TXT"].shortName, "") << "a long name that is the short name has no short name beside it";
  ASSERT_TRUE(all.count("readme.txt"));
  EXPECT_EQ(all["readme.txt"].shortName, "README~1.TXT");
  ASSERT_TRUE(all.count("docs"));
  EXPECT_EQ(all["docs"].attributes & 0x10, 0x10u);
  EXPECT_EQ(all["docs"].size, 0u);
  const std::string holiday = "Holiday Photo ? caf\x82.jpg";  // in code page 437
  ASSERT_TRUE(all.count(holiday));
  EXPECT_EQ(all[holiday].conversion, 1) << "a character without a code page byte is flagged";
  EXPECT_EQ(all[holiday].shortName.substr(0, 7), "HOLIDA~");
  EXPECT_NE(all[holiday].written, 0u) << "the DOS time and date";
  EXPECT_FALSE(all.count("HIDDEN.SYS")) << "hidden entries only when asked for";
  EXPECT_FALSE(all.count("secret.txt")) << "links stay out as for 4Eh";
}

TEST_F(LongNameSearchTest, AttributesAllowedAndRequiredPatternsAndErrors) {
  EXPECT_TRUE(findAll("*.*", 0x16).count("HIDDEN.SYS"));
  std::map<std::string, Found> directories = findAll("*.*", 0x1010);  // directories required
  EXPECT_EQ(directories.size(), 1u);
  EXPECT_TRUE(directories.count("docs"));
  std::map<std::string, Found> inner = findAll("DOCS\\*.*");
  EXPECT_TRUE(inner.count(".") && inner.count("..") && inner.count("inner.txt") && inner.count("sub"));
  EXPECT_EQ(findAll("*.TXT").count("docs"), 0u);

  int error = 0;
  findAll("*.XYZ", 0x16, &error);
  EXPECT_EQ(error, 18);
  findAll("NOWHERE\\*.*", 0x16, &error);
  EXPECT_EQ(error, 3);
  pc::Registers next;
  next.ax = 0x714F;
  next.bx = 999;
  pc::interrupt(0x21, next);
  EXPECT_TRUE(next.carry());
  EXPECT_EQ(next.ax, 6);
  pc::Registers other;
  other.ax = 0x7160;  // a long-name function this DOS lacks
  pc::interrupt(0x21, other);
  EXPECT_TRUE(other.carry());
  EXPECT_EQ(other.ax, 0x7100);
}

// Find first (4Eh) and the long-name find first match a long host name by
// itself as well as by its alias; an 8.3 host name matches as on DOS.
TEST_F(LongNameSearchTest, ALongNameMatchesByItselfAnd83NamesAsOnDos) {
  drive.write("Holiday Photo.jpg", "photo");
  drive.write("two.dots.name.txt", "dots");
  drive.write("caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.txt", "cv");  // UTF-8 on the host
  drive.write("REPORT", "report");
  drive.write(std::string(90, 'x') + ".txt", "long");
  const std::string cafe = found("CAF*.TXT").size() == 1 ? *found("CAF*.TXT").begin() : "";
  ASSERT_EQ(cafe.substr(0, 3), "CAF") << "the alias of the name with accents";
  struct Case {
    std::string pattern;  // as a DOS program passes it: code page 437, capitals
    std::set<std::string> names;
  } cases[] = {
      {std::string(90, 'X') + ".TXT", {"XXXXXX~1.TXT"}},  // longer than a DOS path may be
      {"LONG FILE NAME.TXT", {"LONGFI~1.TXT"}},
      {"long file name.TXT", {"LONGFI~1.TXT"}},
      {"?ONG FILE NAME.TXT", {"LONGFI~1.TXT"}},
      {"HOLIDAY PHOTO.JPG", {"HOLIDA~1.JPG"}},
      {"HOLIDAY*", {"HOLIDA~1.JPG"}},  // by the long name: the alias has an extension
      {"TWO.DOTS.NAME.TXT", {"TWODOT~1.TXT"}},
      {"TWO.*", {"TWODOT~1.TXT"}},  // "*" across the dots of a long name
      {"*.NAME.TXT", {"TWODOT~1.TXT"}},
      {"CAF\x82 R\x82SUM\x82.TXT", {cafe}},
      {"CAF\x90 R\x90SUM\x90.TXT", {cafe}},  // e acute in capitals
      // "*" matches the whole of a long name, and, as on DOS, 8.3 names without an extension.
      {"*NAME*", {"LONGFI~1.TXT", "TWODOT~1.TXT", "REPORT"}},
      // 8.3 host names, in any case, only by their DOS names.
      {"README.TXT", {"README.TXT"}},
      {"R*", {"REPORT"}},
      {"R*.*", {"README.TXT", "README~1.TXT", "REPORT"}},
      {"*.TXT",
       {"ABCDEFGH.TXT", "EMPTY.TXT", "LOCKED.TXT", "LONGFI~1.TXT", "PLAIN.TXT", "README.TXT", "README~1.TXT",
        "TWODOT~1.TXT", "XXXXXX~1.TXT", cafe}},
      {"NOTHERE.TXT", {}},
      {"NO SUCH NAME.TXT", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(found(c.pattern), c.names);
    std::set<std::string> byLongSearch;
    for (const auto& [longName, entry] : findAll(c.pattern, 0))
      byLongSearch.insert(entry.shortName.empty() ? longName : entry.shortName);
    EXPECT_EQ(byLongSearch, c.names) << "the long-name search matches the same";
  }
  EXPECT_EQ(dosCall(0x4E00, "NO SUCH NAME.TXT").ax, 2) << "no file, as for a DOS name";
  EXPECT_EQ(dosCall(0x4E00, "NOWHERE\\LONG NAME.TXT").ax, 3);
}

}  // namespace
