// Find first / find next (INT 21h 4Eh, 4Fh) and the long-name searches
// (714Eh, 714Fh) match a long host name by itself as well as by its alias;
// an 8.3 host name matches as on DOS.
#include <set>
#include <string>

#include "dos_fixture.h"
#include "platform/dos/dos_long_search.h"
#include "platform/dos/dos_search.h"

namespace {

class SearchMatchTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    drive.write("Holiday Photo.jpg", "photo");
    drive.write("two.dots.name.txt", "dots");
    drive.write("caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.txt", "cv");  // UTF-8 on the host
    drive.write("REPORT", "report");
    drive.write(std::string(90, 'x') + ".txt", "long");
  }

  // The names in the DTA of each entry that 4Eh and 4Fh find (normal files).
  std::set<std::string> found(const std::string& spec) {
    std::set<std::string> names;
    std::string dta(pc::dta::kSize, '\0');
    pc::Placement buffer(dta, true);
    pc::Registers set;
    set.ax = 0x1A00;
    set.ds = buffer.segment();
    set.dx = buffer.offset();
    pc::interrupt(0x21, set);
    for (pc::Registers r = dosCall(0x4E00, spec); !r.carry(); r = dosCall(0x4F00, "")) {
      std::string name;
      for (uint16_t at = pc::dta::kName; pc::peek(buffer.segment(), buffer.offset() + at) != 0; ++at)
        name += static_cast<char>(pc::peek(buffer.segment(), buffer.offset() + at));
      names.insert(name);
    }
    return names;
  }

  // The DOS names of each entry that 714Eh and 714Fh find (normal files).
  std::set<std::string> foundByLongSearch(const std::string& spec) {
    std::set<std::string> names;
    std::string record(pc::find_data::kSize, '\0');
    pc::Placement placed(record, true);
    auto text = [&](uint16_t at) {
      std::string out;
      for (; pc::peek(placed.segment(), placed.offset() + at) != 0; ++at)
        out += static_cast<char>(pc::peek(placed.segment(), placed.offset() + at));
      return out;
    };
    pc::Registers r;
    r.ax = 0x714E;
    r.si = 1;
    std::string asciiz = spec + '\0';
    pc::Placement name(asciiz);
    r.ds = name.segment();
    r.dx = name.offset();
    r.es = placed.segment();
    r.di = placed.offset();
    pc::interrupt(0x21, r);
    for (const uint16_t handle = r.ax; !r.carry();) {
      std::string shortName = text(pc::find_data::kShortName);
      names.insert(shortName.empty() ? text(pc::find_data::kLongName) : shortName);
      r = pc::Registers();
      r.ax = 0x714F;
      r.bx = handle;
      r.es = placed.segment();
      r.di = placed.offset();
      pc::interrupt(0x21, r);
    }
    return names;
  }
};

TEST_F(SearchMatchTest, ALongNameMatchesByItselfAnd83NamesAsOnDos) {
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
    EXPECT_EQ(foundByLongSearch(c.pattern), c.names) << "the long-name search matches the same";
  }
  EXPECT_EQ(dosCall(0x4E00, "NO SUCH NAME.TXT").ax, 2) << "no file, as for a DOS name";
  EXPECT_EQ(dosCall(0x4E00, "NOWHERE\\LONG NAME.TXT").ax, 3);
}

}  // namespace
