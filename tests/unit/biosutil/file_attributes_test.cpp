// Reading and setting a file's attributes, through BIOSUTIL and the DOS
// attribute service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "biosutil.h"
#include "dos_fixture.h"

using namespace lxorb;

namespace {

// Attributes are set and read through BIOSUTIL or a direct DOS call, and the result is then
// checked on the host as well, in the file's user.DOSATTRIB attribute and its owner write
// permission. The files come from the shared drive fixture. Within a test the calls build on each
// other, as one call's result is the next one's starting point.
class FileAttributesTest : public DosDriveTest {
 protected:
  std::string storedAttribute(const char* name) {
    char value[16] = {};
    ssize_t n = ::getxattr((drive / name).c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    // The value has no terminator of its own, so its length comes from n. A missing attribute
    // gives -1 and thus the same "" as an empty one.
    return n < 0 ? "" : std::string(value, static_cast<size_t>(n));
  }
  bool ownerMayWrite(const char* name) {
    struct stat status {};
    // The permission bits are read from the mode rather than tried out, so the answer does not
    // depend on the user who runs the test.
    return ::stat((drive / name).c_str(), &status) == 0 && (status.st_mode & S_IWUSR);
  }
  Text attributesOf(const Text& name) {
    Text attributes = "unset";
    int16_t ok = 9;
    GetFileAttributes(name, attributes, ok);
    // A failed call must also clear the text: an untouched argument would show up as
    // "failed:unset".
    return ok == 1 ? attributes : "failed:" + attributes;
  }
};

TEST_F(FileAttributesTest, GetFileAttributes) {
  struct Case {
    const char* name;
    const char* text;
  };
  // The text has one place for each attribute bit, the lowest first: read-only, hidden, system,
  // volume, directory, archive. Wildcards, the root, an empty name and the link SECRET.TXT all
  // fail.
  for (const Case& c : std::vector<Case>{{"C:\\EMPTY.TXT", "_____A"},
                                         {"c:\\docs", "____D_"},
                                         {"C:\\LOCKED.TXT", "R____A"},
                                         {"C:\\HIDDEN.SYS", "_H___A"},
                                         {"C:\\SYSTEM.DAT", "__S__A"},
                                         {"C:\\PLAIN.TXT", "______"},
                                         {"PROFIL~1", "_H___A"},
                                         {"C:\\MISSING.TXT", "failed:"},
                                         {"C:\\*.TXT", "failed:"},
                                         {"C:\\SECRET.TXT", "failed:"},
                                         {"C:\\", "failed:"},
                                         {"", "failed:"}})
    EXPECT_EQ(attributesOf(c.name), c.text) << c.name;
}

TEST_F(FileAttributesTest, SetFileAttributesReplacesTheFourSettableBits) {
  int16_t ok = 0;
  // The order of the letters does not matter, and hidden goes because it is not named. What is
  // stored is 0x20 + 0x01 = 0x21.
  SetFileAttributes("C:\\HIDDEN.SYS", "AR", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(attributesOf("C:\\HIDDEN.SYS"), "R____A");
  EXPECT_FALSE(ownerMayWrite("HIDDEN.SYS"));
  EXPECT_EQ(storedAttribute("HIDDEN.SYS"), "0x21");

  // From read-only to hidden and system: the stored bits change although the
  // file was read-only, and it is writable again.
  SetFileAttributes("C:\\HIDDEN.SYS", "xHSx", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(attributesOf("C:\\HIDDEN.SYS"), "_HS___");
  EXPECT_TRUE(ownerMayWrite("HIDDEN.SYS"));

  SetFileAttributes("C:\\LOCKED.TXT", "", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(attributesOf("C:\\LOCKED.TXT"), "______");

  SetFileAttributes("C:\\EMPTY.TXT", "rhsa", ok);  // only capitals count
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(attributesOf("C:\\EMPTY.TXT"), "______");

  // A file that keeps its default bits gets no stored attribute.
  SetFileAttributes("C:\\ABCDEFGH.TXT", "A", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(storedAttribute("ABCDEFGH.TXT"), "");

  // Directories, labels and what is not there are refused and left alone.
  for (const char* name : {"C:\\DOCS", "C:\\DRIVE_C", "C:\\MISSING.TXT", "C:\\*.TXT", ""}) {
    ok = 7;
    SetFileAttributes(name, "H", ok);
    EXPECT_EQ(ok, 0) << name;
  }
  EXPECT_EQ(attributesOf("C:\\DOCS"), "____D_");
}

TEST_F(FileAttributesTest, TheAttributeServiceRefusesTheVolumeAndDirectoryBits) {
  // 0x31 also holds read-only and archive, but the one directory bit refuses the whole call with
  // error 5, access denied, and nothing is set.
  for (uint16_t bits : {uint16_t(0x08), uint16_t(0x10), uint16_t(0x31)}) {
    pc::Registers r = dosCall(0x4301, "C:\\EMPTY.TXT", bits);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 5);
  }
  EXPECT_EQ(attributesOf("C:\\EMPTY.TXT"), "_____A");
  // 43h has no subfunction 2, which gives error 1, invalid function.
  pc::Registers r = dosCall(0x4302, "C:\\EMPTY.TXT");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

}  // namespace
