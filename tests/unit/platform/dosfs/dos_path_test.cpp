// DOS paths: normalisation, and resolution inside a drive's host directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "pc_fixture.h"
#include "platform/common/registers.h"

namespace {

using pc::DosError;
using pc::HostLocation;

class DosPathTest : public PcTest {
 protected:
  void SetUp() override { start({{"DOS_DRIVE_A", driveA.path()}}); }
  pc::DosFileSystem& fs() { return machine->dos().fileSystem; }
  testing_support::TempDir driveA;
};

TEST_F(DosPathTest, FullPathNormalises) {
  struct Case {
    const char* current;  // current directory of C:
    const char* path;
    const char* full;
  };
  for (const Case& c : std::vector<Case>{{"", "report.txt", "C:\\REPORT.TXT"},
                                         {"", "C:", "C:\\"},
                                         {"", "c:\\", "C:\\"},
                                         {"", "c:/docs/./sub/", "C:\\DOCS\\SUB"},
                                         {"", "\\docs\\..\\..\\..\\a", "C:\\A"},
                                         {"", "ABCDEFGH.TXT", "C:\\ABCDEFGH.TXT"},
                                         {"DOCS", "sub", "C:\\DOCS\\SUB"},
                                         {"DOCS", "C:sub", "C:\\DOCS\\SUB"},
                                         {"DOCS", "..\\x", "C:\\X"},
                                         {"DOCS", ".", "C:\\DOCS"},
                                         {"DOCS", "\\x", "C:\\X"},
                                         {"DOCS", "readme.", "C:\\DOCS\\README"},
                                         {"DOCS", "a:foo", "A:\\FOO"},
                                         {"DOCS", "z:\\command.com", "Z:\\COMMAND.COM"}}) {
    machine->dos().current()->currentDirectory = c.current;
    std::string full;
    EXPECT_EQ(fs().fullPath(c.path, full), pc::DosError::None) << c.path;
    EXPECT_EQ(full, c.full) << c.path;
  }
}

TEST_F(DosPathTest, FullPathRefusesWhatCannotBeADosPath) {
  std::string deep = "C:";
  for (int i = 0; i < 8; ++i) deep += "\\ABCDEFGH";  // 74 characters
  std::string full;
  ASSERT_EQ(fs().fullPath(deep + "\\AB.C", full), pc::DosError::None) << "79 characters and the 0 that ends them";
  EXPECT_EQ(full.size(), 79u);
  struct Case {
    std::string path;
    DosError error;
  };
  for (const Case& c : std::vector<Case>{{"", DosError::PathNotFound},
                                         {"Q:\\X", DosError::InvalidDrive},
                                         {"1:X", DosError::InvalidDrive},
                                         {"C:\\BAD|NAME\\X", DosError::PathNotFound},
                                         {"C:\\*\\X", DosError::PathNotFound},
                                         {"C:\\\\X", DosError::PathNotFound},
                                         {"C:\\LONGDIRNAME\\X", DosError::PathNotFound},
                                         {"C:\\DOCS\\BAD|N", DosError::FileNotFound},
                                         {"C:\\LONGFILENAME.TXT", DosError::FileNotFound},
                                         {"C:\\A.TEXT", DosError::FileNotFound},
                                         {"C:\\A.B.C", DosError::FileNotFound},
                                         {"C:\\...", DosError::FileNotFound},
                                         {"*.TXT", DosError::FileNotFound},
                                         {"C:\\A?", DosError::FileNotFound},
                                         {"C:\\A B", DosError::FileNotFound},
                                         {"C:\\A\tB", DosError::FileNotFound},
                                         {"C:\\A\x7f", DosError::FileNotFound},
                                         {std::string("C:\\A\0B", 6), DosError::FileNotFound},
                                         {"C:\\CAF\x82", DosError::FileNotFound},
                                         {deep + "\\AB.CD", DosError::PathNotFound},  // 80
                                         {std::string(130, '\\'), DosError::PathNotFound}}) {
    full = "unchanged";
    EXPECT_EQ(fs().fullPath(c.path, full), c.error) << c.path;
  }
}

class DosLocateTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    drive.write("README.TXT", "capitals");
    drive.write("readme.txt", "small");
    drive.write("Long File Name.txt", "long");
    drive.write("FILE.TXT", "file");
    drive.write("docs/inner.txt", "inner");
    outside.write("secret.txt", "secret");
    std::filesystem::create_directory_symlink(outside.path(), drive / "outside");
    std::filesystem::create_symlink(outside / "secret.txt", drive / "secret.txt");
  }
  pc::DosFileSystem& fs() { return machine->dos().fileSystem; }

  // The content of the host file a location names.
  static std::string contentOf(const HostLocation& at) {
    int fd = ::openat(at.directory.get(), at.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "<cannot open>";
    char bytes[64];
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0);
  }

  testing_support::TempDir outside;
};

TEST_F(DosLocateTest, NamesAndAliasesReachTheirHostEntries) {
  struct Case {
    const char* path;
    const char* host;
    const char* content;
  };
  for (const Case& c : std::vector<Case>{{"C:\\README.TXT", "README.TXT", "capitals"},
                                         {"readme.txt", "README.TXT", "capitals"},
                                         {"C:\\README~1.TXT", "readme.txt", "small"},
                                         {"C:\\LONGFI~1.TXT", "Long File Name.txt", "long"},
                                         {"\\docs\\INNER.TXT", "inner.txt", "inner"},
                                         {"C:\\DOCS\\..\\FILE.TXT", "FILE.TXT", "file"}}) {
    HostLocation at;
    ASSERT_EQ(fs().locate(c.path, at), pc::DosError::None) << c.path;
    EXPECT_TRUE(at.exists) << c.path;
    EXPECT_EQ(at.hostName, c.host) << c.path;
    EXPECT_EQ(contentOf(at), c.content) << c.path;
  }
  HostLocation root;
  ASSERT_EQ(fs().locate("C:\\", root), pc::DosError::None);
  EXPECT_TRUE(root.exists);
  EXPECT_EQ(root.hostName, ".");
  EXPECT_EQ(root.dosPath, "C:\\");
}

TEST_F(DosLocateTest, HostChangesReachTheNextLookupAtOnce) {
  // Changes in quick succession, well within one tick of the file system's
  // clock: each lookup sees the directory as it is.
  auto found = [&](const char* path) {
    HostLocation at;
    EXPECT_EQ(fs().locate(path, at), pc::DosError::None) << path;
    return at.exists ? at.hostName : std::string("<none>");
  };
  EXPECT_EQ(found("C:\\DOCS\\NEW.TXT"), "<none>");
  drive.write("docs/new.txt", "new");
  EXPECT_EQ(found("C:\\DOCS\\NEW.TXT"), "new.txt");
  std::filesystem::rename(drive / "docs/new.txt", drive / "docs/Other.txt");
  EXPECT_EQ(found("C:\\DOCS\\NEW.TXT"), "<none>");
  EXPECT_EQ(found("C:\\DOCS\\OTHER.TXT"), "Other.txt");
  std::filesystem::remove(drive / "docs/Other.txt");
  std::filesystem::create_directory(drive / "docs/other.txt");
  EXPECT_EQ(found("C:\\DOCS\\OTHER.TXT"), "other.txt");
  std::filesystem::remove(drive / "docs/other.txt");
  std::filesystem::create_symlink(outside / "secret.txt", drive / "docs/other.txt");
  EXPECT_EQ(found("C:\\DOCS\\OTHER.TXT"), "<none>") << "a link is never shown";
  // A directory removed and made again under the same name is read afresh.
  std::filesystem::remove_all(drive / "docs/sub");
  drive.write("docs/sub/fresh.txt", "fresh");
  EXPECT_EQ(found("C:\\DOCS\\SUB\\FRESH.TXT"), "fresh.txt");
  EXPECT_EQ(found("C:\\DOCS\\SUB\\DEEP.TXT"), "<none>");
}

TEST_F(DosLocateTest, NothingOutsideTheDriveIsReached) {
  struct Case {
    const char* path;
    DosError error;
    bool exists;
  };
  for (const Case& c : std::vector<Case>{{"C:\\OUTSIDE\\SECRET.TXT", DosError::PathNotFound, false},
                                         {"C:\\OUTSIDE", DosError::None, false},
                                         {"C:\\SECRET.TXT", DosError::None, false},
                                         {"C:\\..\\..\\..\\ETC\\PASSWD", DosError::PathNotFound, false},
                                         {"C:\\FILE.TXT\\X", DosError::PathNotFound, false},
                                         {"C:\\NOWHERE\\X", DosError::PathNotFound, false},
                                         {"C:\\NEW.TXT", DosError::None, false}}) {
    HostLocation at;
    EXPECT_EQ(fs().locate(c.path, at), c.error) << c.path;
    EXPECT_EQ(at.exists, c.exists) << c.path;
  }
  // An entry that does not exist yet is named in capitals, in its directory.
  HostLocation fresh;
  ASSERT_EQ(fs().locate("docs\\new.zip", fresh), pc::DosError::None);
  EXPECT_EQ(fresh.hostName, "NEW.ZIP");
  EXPECT_EQ(fresh.dosPath, "C:\\DOCS\\NEW.ZIP");
  struct stat directory {
  }, docs{};
  ASSERT_EQ(::fstat(fresh.directory.get(), &directory), 0);
  ASSERT_EQ(::stat((drive / "docs").c_str(), &docs), 0);
  EXPECT_EQ(directory.st_ino, docs.st_ino);
}

TEST_F(DosLocateTest, ADirectoryTurnedIntoALinkIsNotFollowed) {
  HostLocation at;
  ASSERT_EQ(fs().locate("C:\\DOCS\\INNER.TXT", at), pc::DosError::None);
  ASSERT_TRUE(at.exists);
  // The host swaps the directory for a link out of the drive after DOS has
  // named it.
  std::filesystem::rename(drive / "docs", drive / "docs.old");
  outside.write("inner.txt", "outside");
  std::filesystem::create_directory_symlink(outside.path(), drive / "docs");
  EXPECT_EQ(fs().locate("C:\\DOCS\\INNER.TXT", at), DosError::PathNotFound);
}

// A directory is looked up again after the host changed it, or what holds
// it: the second lookup reaches what the host holds now.
TEST_F(DosLocateTest, ALookupAfterTheHostChangedADirectoryReachesWhatIsThereNow) {
  namespace host = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const host::path& drive)> change;
    std::string content;  // of C:\DOCS\INNER.TXT afterwards; empty: not there
  };
  const std::vector<Case> cases = {
      {"nothing", [](const host::path&) {}, "inner"},
      {"a file written beside it", [](const host::path& d) { std::ofstream(d / "other.txt") << "x"; }, "inner"},
      {"renamed away and another made",
       [](const host::path& d) {
         host::rename(d / "docs", d / "docs.old");
         host::create_directory(d / "docs");
         std::ofstream(d / "docs" / "inner.txt") << "new";
       },
       "new"},
      {"renamed away", [](const host::path& d) { host::rename(d / "docs", d / "gone"); }, ""},
      {"another moved over it",
       [](const host::path& d) {
         host::create_directory(d / "next");
         std::ofstream(d / "next" / "inner.txt") << "moved in";
         host::remove_all(d / "docs");
         host::rename(d / "next", d / "docs");
       },
       "moved in"},
  };
  for (const Case& c : cases) {
    host::remove_all(drive / "docs");
    host::remove_all(drive / "docs.old");
    host::remove_all(drive / "gone");
    drive.write("docs/inner.txt", "inner");
    HostLocation at;
    ASSERT_EQ(fs().locate("C:\\DOCS\\INNER.TXT", at), pc::DosError::None) << c.what;
    ASSERT_EQ(contentOf(at), "inner") << c.what;
    c.change(drive.path());
    HostLocation again;
    DosError error = fs().locate("C:\\DOCS\\INNER.TXT", again);
    if (c.content.empty()) {
      EXPECT_EQ(error, DosError::PathNotFound) << c.what;
      continue;
    }
    ASSERT_EQ(error, DosError::None) << c.what;
    EXPECT_TRUE(again.exists) << c.what;
    EXPECT_EQ(contentOf(again), c.content) << c.what;
    struct stat directory {
    }, docs{};
    ASSERT_EQ(::fstat(again.directory.get(), &directory), 0);
    ASSERT_EQ(::stat((drive / "docs").c_str(), &docs), 0);
    EXPECT_EQ(directory.st_ino, docs.st_ino) << c.what;
  }
}

TEST_F(DosLocateTest, HostNamesDosCannotSpellAreReachedByTheirAliases) {
  drive.write("caf\xc3\xa9 cr\xc3\xa8me.txt", "utf-8");
  drive.write("new\nline", "control");
  drive.write("\xff\xfe.bin", "bytes");
  struct Case {
    const char* alias;
    const char* content;
  };
  for (const Case& c :
       std::vector<Case>{{"C:\\CAF_CR~1.TXT", "utf-8"}, {"C:\\NEW_LI~1", "control"}, {"C:\\__~1.BIN", "bytes"}}) {
    HostLocation at;
    ASSERT_EQ(fs().locate(c.alias, at), pc::DosError::None) << c.alias;
    EXPECT_TRUE(at.exists) << c.alias;
    EXPECT_EQ(contentOf(at), c.content) << c.alias;
  }
  // The host's own spelling is no DOS name.
  HostLocation at;
  EXPECT_EQ(fs().locate("C:\\new\nline", at), DosError::FileNotFound);
  EXPECT_EQ(fs().locate("C:\\caf\xc3\xa9.txt", at), DosError::FileNotFound);
}

TEST_F(DosLocateTest, TheBuiltInDriveHasNoHostDirectory) {
  HostLocation at;
  ASSERT_EQ(fs().locate("Z:\\PKZIP.EXE", at), pc::DosError::None);
  EXPECT_FALSE(at.directory.valid());
  EXPECT_FALSE(at.exists);
  EXPECT_EQ(at.driveLetter, 'Z');
  EXPECT_EQ(at.hostName, "PKZIP.EXE");
  EXPECT_EQ(fs().locate("Z:\\SUB\\X.EXE", at), DosError::PathNotFound);
}

}  // namespace
