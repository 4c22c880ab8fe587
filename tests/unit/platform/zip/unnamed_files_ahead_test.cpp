// Files without a name made ahead for the archives: what they are, where
// they are made, and that an archive written to one is the archive written to
// a file made when it is needed.
#include "platform/zip/unnamed_files_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/zip/zip_update.h"
#include "temp_dir.h"
#include "zip_readers.h"

namespace {

using pc::SharedFd;
using pc::UniqueFd;
using pc::zip::UnnamedFilesAhead;
using testing_support::TempDir;

SharedFd openDirectory(const std::filesystem::path& path) {
  return SharedFd(UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

bool emptyDirectory(const std::filesystem::path& path) {
  return std::filesystem::directory_iterator(path) == std::filesystem::directory_iterator();
}

// Each taken file has no name, is locked against every other opener, is of
// the mode asked less the umask, and is on the directory's file system;
// nothing is left in a directory, and a directory switched to gets its own.
TEST(UnnamedFilesAheadTest, EachFileIsUnnamedLockedAndOfItsDirectory) {
  const mode_t previousMask = ::umask(027);
  TempDir first;
  TempDir second(std::filesystem::exists("/dev/shm") ? "/dev/shm" : ::testing::TempDir(), "lx_orb_unnamed_");
  SharedFd firstFd = openDirectory(first.path()), secondFd = openDirectory(second.path());
  struct stat firstStatus {
  }, secondStatus{};
  ASSERT_EQ(::fstat(firstFd.get(), &firstStatus), 0);
  ASSERT_EQ(::fstat(secondFd.get(), &secondStatus), 0);
  {
    UnnamedFilesAhead ahead;
    for (const auto& [directory, device] :
         {std::pair{firstFd, firstStatus.st_dev}, {secondFd, secondStatus.st_dev}, {firstFd, firstStatus.st_dev}}) {
      // More than are made ahead at most: some made ahead, some made now.
      for (int i = 0; i < 3 * static_cast<int>(UnnamedFilesAhead::kMost); ++i) {
        SCOPED_TRACE(i);
        UniqueFd file = ahead.take(directory);
        ASSERT_TRUE(file) << std::strerror(errno);
        struct stat status {};
        ASSERT_EQ(::fstat(file.get(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_nlink, 0u) << "no name";
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(status.st_mode & 07777, UnnamedFilesAhead::kMode & ~027);
        EXPECT_EQ(status.st_dev, device) << "made in the directory asked for";
        UniqueFd other(::open(("/proc/self/fd/" + std::to_string(file.get())).c_str(), O_RDONLY));
        ASSERT_TRUE(other);
        EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0) << "locked";
        EXPECT_EQ(::write(file.get(), "x", 1), 1) << "open for writing";
      }
      EXPECT_TRUE(emptyDirectory(first.path()));
      EXPECT_TRUE(emptyDirectory(second.path()));
    }
  }
  EXPECT_TRUE(emptyDirectory(first.path()));
  EXPECT_TRUE(emptyDirectory(second.path()));
  ::umask(previousMask);
}

// Where the process may have few descriptors open, the files made ahead hold
// a sixteenth of them at most, so that they are never why a file cannot be
// opened.
TEST(UnnamedFilesAheadTest, FilesMadeAheadHoldFewOfTheDescriptors) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit few = saved;
  few.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  auto descriptorsOpen = [] {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
  };
  TempDir dir;
  SharedFd directory = openDirectory(dir.path());
  {
    const size_t before = descriptorsOpen();
    UnnamedFilesAhead ahead;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ahead.take(directory)) << std::strerror(errno);
    size_t held = 0;
    for (int wait = 0; wait < 100 && held < 64 / UnnamedFilesAhead::kDescriptorShare; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      held = descriptorsOpen() - before;
    }
    EXPECT_GE(held, 1u) << "some are made ahead";
    EXPECT_LE(held, 64 / UnnamedFilesAhead::kDescriptorShare);
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// A run that writes few archives has few files made that it never uses:
// twice as many as it took at most, up to the most made ahead.
TEST(UnnamedFilesAheadTest, FilesAreMadeAheadAsManyAsTheRunTakes) {
  auto descriptorsOpen = [] {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
  };
  // What the thread holds once it has done making: the count of a while
  // without change.
  auto heldOnceSettled = [&](size_t before) {
    size_t held = descriptorsOpen() - before;
    for (int still = 0, wait = 0; still < 10 && wait < 300; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const size_t now = descriptorsOpen() - before;
      still = now == held ? still + 1 : 0;
      held = now;
    }
    return held;
  };
  TempDir dir;
  SharedFd directory = openDirectory(dir.path());
  const size_t before = descriptorsOpen();
  UnnamedFilesAhead ahead;
  std::vector<UniqueFd> taken;
  taken.push_back(ahead.take(directory));
  ASSERT_TRUE(taken.back());
  const size_t afterOne = heldOnceSettled(before + taken.size());
  EXPECT_GE(afterOne, 1u) << "some are made ahead";
  EXPECT_LE(afterOne, 2u) << "one taken, two made ahead at most";
  while (taken.size() < UnnamedFilesAhead::kMost / 2) taken.push_back(ahead.take(directory));
  const size_t afterMany = heldOnceSettled(before + taken.size());
  EXPECT_GT(afterMany, 2u) << "more made ahead as more are taken";
  EXPECT_LE(afterMany, UnnamedFilesAhead::kMost);
}

// An archive written to a file made ahead (more open than its files allow,
// as made) gets exactly the owner, group and mode of one written to a file
// made when it is needed.
TEST(UnnamedFilesAheadTest, AnArchiveGetsTheModeOfOneWrittenToAFileMadeNow) {
  const mode_t previousMask = ::umask(022);
  TempDir dir;
  SharedFd directory = openDirectory(dir.path());
  for (mode_t mask : {022, 027, 077, 002}) {
    ::umask(mask);
    UnnamedFilesAhead ahead;  // made under this mask, as a run makes them under its own
    for (mode_t file : {0600, 0640, 0644, 0604, 0660, 0666, 0400})
      for (bool otherGroup : {false, true}) {
        // A file of another group than the archive's (root alone may give it one).
        if (otherGroup && ::geteuid() != 0) continue;
        SCOPED_TRACE(std::to_string(mask) + " " + std::to_string(file) + (otherGroup ? " another group" : ""));
        mode_t modes[2] = {};
        for (bool madeAhead : {false, true}) {
          std::filesystem::remove(dir / "in.zip");
          std::filesystem::remove(dir / "in.txt");
          const std::filesystem::path text = dir.write("in.txt", "some text");
          if (otherGroup) {
            ASSERT_EQ(::chown(text.c_str(), ::geteuid(), ::getegid() + 4321), 0);
          }
          ASSERT_EQ(::chmod(text.c_str(), file), 0);
          pc::zip::ArchiveUpdate update;
          if (madeAhead) update.setUnnamedFiles(&ahead);
          ASSERT_TRUE(update.open(directory, "in.zip").ok());
          UniqueFd in;
          struct stat info {};
          ASSERT_TRUE(pc::zip::openRegularFile(directory.get(), "in.txt", in, info).ok());
          pc::zip::EntryReport report;
          ASSERT_TRUE(update.add(std::move(in), info, "in.txt", report).ok());
          ASSERT_TRUE(update.commit().ok());
          struct stat archive {};
          ASSERT_EQ(::stat((dir / "in.zip").c_str(), &archive), 0);
          modes[madeAhead] = archive.st_mode & 07777;
        }
        EXPECT_EQ(modes[1], modes[0]);
      }
  }
  ::umask(previousMask);
  EXPECT_EQ(testing_support::readWithPython(dir / "in.zip").at(0).content, "some text");
}

}  // namespace
