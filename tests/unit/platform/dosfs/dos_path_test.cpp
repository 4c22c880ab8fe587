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

using pc::HostLocation;
namespace dos_error = pc::dos_error;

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
    EXPECT_EQ(fs().fullPath(c.path, full), 0) << c.path;
    EXPECT_EQ(full, c.full) << c.path;
  }
}

TEST_F(DosPathTest, FullPathRefusesWhatCannotBeADosPath) {
  std::string deep = "C:";
  for (int i = 0; i < 8; ++i) deep += "\\ABCDEFGH";  // 74 characters
  std::string full;
  ASSERT_EQ(fs().fullPath(deep + "\\AB.C", full), 0) << "79 characters and the 0 that ends them";
  EXPECT_EQ(full.size(), 79u);
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c : std::vector<Case>{{"", dos_error::kPathNotFound},
                                         {"Q:\\X", dos_error::kInvalidDrive},
                                         {"1:X", dos_error::kInvalidDrive},
                                         {"C:\\BAD|NAME\\X", dos_error::kPathNotFound},
                                         {"C:\\*\\X", dos_error::kPathNotFound},
                                         {"C:\\\\X", dos_error::kPathNotFound},
                                         {"C:\\LONGDIRNAME\\X", dos_error::kPathNotFound},
                                         {"C:\\DOCS\\BAD|N", dos_error::kFileNotFound},
                                         {"C:\\LONGFILENAME.TXT", dos_error::kFileNotFound},
                                         {"C:\\A.TEXT", dos_error::kFileNotFound},
                                         {"C:\\A.B.C", dos_error::kFileNotFound},
                                         {"C:\\...", dos_error::kFileNotFound},
                                         {"*.TXT", dos_error::kFileNotFound},
                                         {"C:\\A?", dos_error::kFileNotFound},
                                         {"C:\\A B", dos_error::kFileNotFound},
                                         {"C:\\A\tB", dos_error::kFileNotFound},
                                         {"C:\\A\x7f", dos_error::kFileNotFound},
                                         {std::string("C:\\A\0B", 6), dos_error::kFileNotFound},
                                         {"C:\\CAF\x82", dos_error::kFileNotFound},
                                         {deep + "\\AB.CD", dos_error::kPathNotFound},  // 80
                                         {std::string(130, '\\'), dos_error::kPathNotFound}}) {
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
    ASSERT_EQ(fs().locate(c.path, at), 0) << c.path;
    EXPECT_TRUE(at.exists) << c.path;
    EXPECT_EQ(at.hostName, c.host) << c.path;
    EXPECT_EQ(contentOf(at), c.content) << c.path;
  }
  HostLocation root;
  ASSERT_EQ(fs().locate("C:\\", root), 0);
  EXPECT_TRUE(root.exists);
  EXPECT_EQ(root.hostName, ".");
  EXPECT_EQ(root.dosPath, "C:\\");
}

TEST_F(DosLocateTest, HostChangesReachTheNextLookupAtOnce) {
  // Changes in quick succession, well within one tick of the file system's
  // clock: each lookup sees the directory as it is.
  auto found = [&](const char* path) {
    HostLocation at;
    EXPECT_EQ(fs().locate(path, at), 0) << path;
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
    int error;
    bool exists;
  };
  for (const Case& c : std::vector<Case>{{"C:\\OUTSIDE\\SECRET.TXT", dos_error::kPathNotFound, false},
                                         {"C:\\OUTSIDE", 0, false},
                                         {"C:\\SECRET.TXT", 0, false},
                                         {"C:\\..\\..\\..\\ETC\\PASSWD", dos_error::kPathNotFound, false},
                                         {"C:\\FILE.TXT\\X", dos_error::kPathNotFound, false},
                                         {"C:\\NOWHERE\\X", dos_error::kPathNotFound, false},
                                         {"C:\\NEW.TXT", 0, false}}) {
    HostLocation at;
    EXPECT_EQ(fs().locate(c.path, at), c.error) << c.path;
    EXPECT_EQ(at.exists, c.exists) << c.path;
  }
  // An entry that does not exist yet is named in capitals, in its directory.
  HostLocation fresh;
  ASSERT_EQ(fs().locate("docs\\new.zip", fresh), 0);
  EXPECT_EQ(fresh.hostName, "NEW.ZIP");
  EXPECT_EQ(fresh.dosPath, "C:\\DOCS\\NEW.ZIP");
  struct stat directory {}, docs {};
  ASSERT_EQ(::fstat(fresh.directory.get(), &directory), 0);
  ASSERT_EQ(::stat((drive / "docs").c_str(), &docs), 0);
  EXPECT_EQ(directory.st_ino, docs.st_ino);
}

TEST_F(DosLocateTest, ADirectoryTurnedIntoALinkIsNotFollowed) {
  HostLocation at;
  ASSERT_EQ(fs().locate("C:\\DOCS\\INNER.TXT", at), 0);
  ASSERT_TRUE(at.exists);
  // The host swaps the directory for a link out of the drive after DOS has
  // named it.
  std::filesystem::rename(drive / "docs", drive / "docs.old");
  outside.write("inner.txt", "outside");
  std::filesystem::create_directory_symlink(outside.path(), drive / "docs");
  EXPECT_EQ(fs().locate("C:\\DOCS\\INNER.TXT", at), dos_error::kPathNotFound);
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
    ASSERT_EQ(fs().locate("C:\\DOCS\\INNER.TXT", at), 0) << c.what;
    ASSERT_EQ(contentOf(at), "inner") << c.what;
    c.change(drive.path());
    HostLocation again;
    int error = fs().locate("C:\\DOCS\\INNER.TXT", again);
    if (c.content.empty()) {
      EXPECT_EQ(error, dos_error::kPathNotFound) << c.what;
      continue;
    }
    ASSERT_EQ(error, 0) << c.what;
    EXPECT_TRUE(again.exists) << c.what;
    EXPECT_EQ(contentOf(again), c.content) << c.what;
    struct stat directory {}, docs {};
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
  for (const Case& c : std::vector<Case>{{"C:\\CAF_CR~1.TXT", "utf-8"}, {"C:\\NEW_LI~1", "control"}, {"C:\\__~1.BIN", "bytes"}}) {
    HostLocation at;
    ASSERT_EQ(fs().locate(c.alias, at), 0) << c.alias;
    EXPECT_TRUE(at.exists) << c.alias;
    EXPECT_EQ(contentOf(at), c.content) << c.alias;
  }
  // The host's own spelling is no DOS name.
  HostLocation at;
  EXPECT_EQ(fs().locate("C:\\new\nline", at), dos_error::kFileNotFound);
  EXPECT_EQ(fs().locate("C:\\caf\xc3\xa9.txt", at), dos_error::kFileNotFound);
}

TEST_F(DosLocateTest, TheBuiltInDriveHasNoHostDirectory) {
  HostLocation at;
  ASSERT_EQ(fs().locate("Z:\\PKZIP.EXE", at), 0);
  EXPECT_FALSE(at.directory.valid());
  EXPECT_FALSE(at.exists);
  EXPECT_EQ(at.driveLetter, 'Z');
  EXPECT_EQ(at.hostName, "PKZIP.EXE");
  EXPECT_EQ(fs().locate("Z:\\SUB\\X.EXE", at), dos_error::kPathNotFound);
}

}  // namespace
