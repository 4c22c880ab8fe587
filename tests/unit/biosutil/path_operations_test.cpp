// Directories made, changed and removed and files deleted, through BIOSUTIL,
// and the DOS errors of the services behind them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "biosutil.h"
#include "dos_fixture.h"

using namespace lxorb;

namespace {

using PathOperationsTest = DosDriveTest;

TEST_F(PathOperationsTest, DirectoriesAreMadeChangedAndRemoved) {
  int16_t ok = 0;
  MakeDirectory("c:\\new", ok);
  EXPECT_EQ(ok, 1);
  // The name was given in lower case, but the host directory gets the capitals of the DOS name.
  EXPECT_TRUE(std::filesystem::is_directory(drive / "NEW"));
  MakeDirectory("C:\\NEW", ok);
  EXPECT_EQ(ok, 0);  // already there

  ChangeDirectory("c:\\new", ok);
  EXPECT_EQ(ok, 1);
  Text path;
  GetCurrentDirectory(path);
  EXPECT_EQ(path, "C:\\NEW");
  // The order matters: the directory is refused while it is current, and goes only after the step
  // up to the root. The bare name NEW is then looked up from there.
  RemoveDirectory("C:\\NEW", ok);
  EXPECT_EQ(ok, 0);  // the current directory
  ChangeDirectory("..", ok);
  EXPECT_EQ(ok, 1);
  RemoveDirectory("NEW", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(std::filesystem::exists(drive / "NEW"));

  RemoveDirectory("C:\\DOCS", ok);
  EXPECT_EQ(ok, 0);  // not empty
  EXPECT_TRUE(std::filesystem::exists(drive / "docs" / "inner.txt"));

  // The four routines share one signature, so one loop can call them through a pointer. The 7
  // shows that each of them writes its 0.
  for (auto* routine : {MakeDirectory, RemoveDirectory, ChangeDirectory, DeleteFile}) {
    ok = 7;
    routine("", ok);
    EXPECT_EQ(ok, 0);
  }
}

TEST_F(PathOperationsTest, ChangeDirectoryOnAnotherDriveLeavesTheCurrentDrive) {
  testing_support::TempDir driveD;
  driveD.makeDirectory("Tools");
  start({{"DOS_DRIVE_D", driveD.path()}});
  int16_t ok = 0;
  ChangeDirectory("d:\\tools", ok);
  EXPECT_EQ(ok, 1);
  // The path is input and output at once: D asks for that drive's directory, while the empty text
  // in the test above asks for the current drive's.
  Text driveName, path = "D";
  GetCurrentDrive(driveName);
  EXPECT_EQ(driveName, "C:");
  GetCurrentDirectory(path);
  EXPECT_EQ(path, "D:\\TOOLS");
  ChangeDirectory("D:\\MISSING", ok);
  EXPECT_EQ(ok, 0);
  // The failed change must leave the directory of D as it was, so it is asked for afresh.
  path = "D";
  GetCurrentDirectory(path);
  EXPECT_EQ(path, "D:\\TOOLS");
}

TEST_F(PathOperationsTest, DeleteFileRemovesOnlyTheEntryItNames) {
  int16_t ok = 0;
  // Two host names differ only in case here. README~1.TXT is the short name of readme.txt, and
  // README.TXT must survive.
  DeleteFile("C:\\README~1.TXT", ok);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(std::filesystem::exists(drive / "readme.txt"));
  EXPECT_TRUE(std::filesystem::exists(drive / "README.TXT"));
  // These are a read-only file, a directory, a wildcard, a missing name, a link, a path that
  // leaves the drive, a file used as a directory and the root.
  for (const char* name : {"C:\\LOCKED.TXT", "C:\\DOCS", "C:\\*.TXT", "C:\\MISSING.TXT", "C:\\SECRET.TXT",
                           "C:\\OUTSIDE\\SECRET.TXT", "C:\\EMPTY.TXT\\X", "C:\\"}) {
    ok = 7;
    DeleteFile(name, ok);
    EXPECT_EQ(ok, 0) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(drive / "LOCKED.TXT"));
  EXPECT_TRUE(std::filesystem::exists(drive / "EMPTY.TXT"));
  // is_symlink looks at the link itself and the next check at the file outside, so neither of the
  // two may have been removed.
  EXPECT_TRUE(std::filesystem::is_symlink(drive / "secret.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside / "secret.txt"));
}

TEST_F(PathOperationsTest, DosErrorCodes) {
  std::filesystem::create_directory_symlink(outside.path(), drive / "LINK");
  struct Case {
    uint16_t ax;
    const char* name;
    uint16_t error;
  };
  // AH chooses the service: 39h makes, 3Ah removes and 3Bh changes a directory, 41h deletes and
  // 43h handles attributes. Error 2 is file not found, 3 path not found, 5 access denied and 16
  // the attempt to remove the current directory. A missing last name gives 2 for the file services
  // but 3 for the directory services.
  for (const Case& c : std::vector<Case>{{0x4100, "C:\\MISSING.TXT", 2},
                                         {0x4100, "C:\\NOWHERE\\A.TXT", 3},
                                         {0x4100, "C:\\LOCKED.TXT", 5},
                                         {0x4100, "C:\\DOCS", 5},
                                         {0x4100, "C:\\*.TXT", 2},
                                         {0x3900, "C:\\DOCS", 5},
                                         {0x3900, "C:\\NOWHERE\\NEW", 3},
                                         {0x3900, "C:\\LINK", 5},  // the host name is taken by a link
                                         {0x3900, "C:\\BAD|NAME", 3},
                                         {0x3A00, "C:\\DOCS", 5},
                                         {0x3A00, "C:\\", 16},
                                         {0x3A00, "C:\\MISSING", 3},
                                         {0x3A00, "C:\\EMPTY.TXT", 3},
                                         {0x3B00, "C:\\MISSING", 3},
                                         {0x3B00, "C:\\EMPTY.TXT", 3},
                                         {0x3B00, "C:\\OUTSIDE", 3},
                                         {0x4300, "C:\\MISSING.TXT", 2},
                                         {0x4300, "C:\\NOWHERE\\A.TXT", 3},
                                         {0x4301, "C:\\MISSING.TXT", 2}}) {
    pc::Registers r = dosCall(c.ax, c.name);
    EXPECT_TRUE(r.carry()) << std::hex << c.ax << " " << c.name;
    EXPECT_EQ(r.ax, c.error) << std::hex << c.ax << " " << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(drive / "BAD|NAME"));
  // A directory path of more than 63 characters below the root, deeper than
  // DOS can make current, is neither made nor made current.
  std::string deep = "C:";
  // Six levels of eight letters with the five separators between them make 53 characters. The
  // longest name adds a separator and nine characters, which makes 63.
  for (int i = 0; i < 6; ++i) {
    deep += "\\ABCDEFGH";
    ASSERT_FALSE(dosCall(0x3900, deep).carry()) << deep;
  }
  const std::string longest = deep + "\\ABCDE.FGH",
                    tooLong = deep + "\\ABCDEF.GHI";  // 63 and 64 characters below the root
  EXPECT_FALSE(dosCall(0x3900, longest).carry());
  EXPECT_FALSE(dosCall(0x3B00, longest).carry());
  pc::Registers r = dosCall(0x3900, tooLong);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 3);
  // DOS has just refused to make this directory, so the host makes it. The refusal that follows is
  // then due to the length and not to a missing directory.
  std::filesystem::create_directory(drive / "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEF.GHI");
  r = dosCall(0x3B00, tooLong);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 3);
  Text current;
  GetCurrentDirectory(current);
  // The refused change leaves the last good directory current.
  EXPECT_EQ(current, longest);
}

}  // namespace
