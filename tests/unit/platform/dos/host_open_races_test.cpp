// The race between looking a host entry up and opening it: the host swaps the
// entry for a link out of the drive in that very gap (through the open hook),
// and no DOS service nor the archiver reads, changes or reports what the link
// leads to. Also the search that has listed an entry the host then swaps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "biosutil.h"
#include "dos_fixture.h"
#include "host_snapshot.h"
#include "platform/host/host_open.h"
#include "platform/programs/builtin_programs.h"

using namespace lxorb;

namespace {

namespace fs = std::filesystem;

// Which open of an entry the swap waits for.
enum class OpenKind { ForReading, ByPath, Directory };

bool isKind(int flags, OpenKind kind) {
  if (flags & O_PATH) return kind == OpenKind::ByPath;
  if (flags & O_DIRECTORY) return kind == OpenKind::Directory;
  return kind == OpenKind::ForReading;
}

class HostOpenRaceTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    outside.write("inner.txt", "outside, where the directory was");
    ::utimensat(AT_FDCWD, (outside / "secret.txt").c_str(), outsideTimes, 0);
    outsideBefore = testing_support::snapshot(outside.path());
  }
  void TearDown() override {
    pc::beforeHostOpen = nullptr;
    DosDriveTest::TearDown();
  }

  // At the first open of that kind of drive C:'s `hostName`, the host puts a
  // link out of the drive in its place (to the outside directory for a
  // directory, to secret.txt for a file).
  void swapWhenOpened(const std::string& hostName, OpenKind kind) {
    pc::beforeHostOpen = [this, hostName, kind](int, const char* name, int flags) {
      if (swapped || name != hostName || !isKind(flags, kind)) return;
      swapped = true;
      fs::rename(drive / hostName, drive / (hostName + ".was"));
      if (kind == OpenKind::Directory)
        fs::create_directory_symlink(outside.path(), drive / hostName);
      else
        fs::create_symlink(outside / "secret.txt", drive / hostName);
    };
  }

  // 1999-01-01 for the outside file: a time no file of the drive has.
  static constexpr struct timespec outsideTimes[2] = {{915148800, 0}, {915148800, 0}};
  bool swapped = false;
  testing_support::HostSnapshot outsideBefore;
};

TEST_F(HostOpenRaceTest, AnEntrySwappedForALinkBetweenLookupAndOpenIsNotFollowed) {
  struct Case {
    const char* what;
    const char* hostName;
    OpenKind kind;
    std::function<void()> act;  // the service; it must fail or stay in the drive
  };
  const std::vector<Case> cases = {
      {"3Dh opens the file", "ABCDEFGH.TXT", OpenKind::ForReading,
       [this] {
         pc::Registers r = dosCall(0x3D00, "C:\\ABCDEFGH.TXT");
         EXPECT_TRUE(r.carry());
         EXPECT_EQ(r.ax, 2);
       }},
      {"a directory on the way", "docs", OpenKind::Directory,
       [this] {
         pc::Registers r = dosCall(0x3D00, "C:\\DOCS\\INNER.TXT");
         EXPECT_TRUE(r.carry());
         EXPECT_EQ(r.ax, 3);
       }},
      {"43h 01h makes the file read-only", "ABCDEFGH.TXT", OpenKind::ByPath,
       [this] {
         pc::Registers r = dosCall(0x4301, "C:\\ABCDEFGH.TXT", 0x01);
         EXPECT_TRUE(r.carry());
         EXPECT_EQ(r.ax, 2);
       }},
      {"PKZIP reads the file", "ABCDEFGH.TXT", OpenKind::ForReading,
       [this] {
         EXPECT_EQ(pc::runZipProgram(*machine, " C:\\OUT.ZIP C:\\ABCDEFGH.TXT"), 18) << headless->transcript();
         EXPECT_FALSE(fs::exists(drive / "OUT.ZIP"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    swapped = false;
    swapWhenOpened(c.hostName, c.kind);
    c.act();
    pc::beforeHostOpen = nullptr;
    EXPECT_TRUE(swapped) << "the service opened the entry";
    EXPECT_EQ(testing_support::differences(outsideBefore, testing_support::snapshot(outside.path())), "");
    // Back as it was for the next case.
    fs::remove(drive / c.hostName);
    fs::rename(drive / (std::string(c.hostName) + ".was"), drive / c.hostName);
  }
}

// A search has listed A.TXT and B.TXT when the host swaps B.TXT for a link to
// a file outside the drive: the next find reports neither the link's target
// nor its size or time.
TEST_F(HostOpenRaceTest, ASearchDoesNotReportAnEntrySwappedForALinkSinceItStarted) {
  drive.write("race/A.TXT", "first");
  drive.write("race/B.TXT", "second");
  Text buffer;
  int16_t done = 0;
  const int16_t files = 0x27;
  FindFirstEntry("C:\\RACE\\*.TXT", buffer, done, files);
  ASSERT_EQ(done, 0);
  ASSERT_EQ(buffer.substr(30, 6), std::string("A.TXT\0", 6));
  fs::remove(drive / "race/B.TXT");
  fs::create_symlink(outside / "secret.txt", drive / "race/B.TXT");

  FindNextEntry("C:\\RACE\\*.TXT", buffer, done, files);
  auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(buffer[at])); };
  EXPECT_EQ(done, 1) << "found " << buffer.substr(30, 12) << " of " << (byte(26) | byte(27) << 8 | byte(28) << 16)
                     << " bytes, dated " << 1980 + (byte(25) >> 1);
}

}  // namespace
