// PKZIP takes what the DOS view knows of a directory (kept current by its
// watch) for where the archive and its temporary files are not: what another
// program put there behind the view's back, between runs or within one, is
// still found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "pc_fixture.h"
#include "platform/host/temporary_names.h"
#include "platform/programs/builtin_programs.h"
#include "platform/zip/deflate_check.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

using testing_support::plainText;
using testing_support::readWithPython;
using testing_support::TempDir;

class ZipKnownNamesTest : public PcTest {
 protected:
  uint8_t pkzip(const std::string& tail) {
    headless->clearTranscript();
    return pc::runZipProgram(*machine, tail);
  }
  std::string said() const { return headless->transcript(); }
  std::string errors() const { return headless->errorTranscript(); }
  pc::DosFileSystem& files() { return machine->dos().fileSystem; }
  int root() { return machine->dos().current()->rootFd.get(); }

  std::set<std::string> entryNames(const std::string& archive) {
    std::set<std::string> names;
    for (const auto& entry : readWithPython(drive / archive)) names.insert(entry.name);
    return names;
  }
  std::set<std::string> listed() {
    std::set<std::string> names;
    for (const auto& entry : files().readDirectory(root()).names.entries()) names.insert(std::string(entry.hostName));
    return names;
  }
  std::set<std::string> hostNames() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path())) names.insert(entry.path().filename());
    return names;
  }
};

// Whatever appears or goes behind the view's back, its answer is that of the
// directory at the moment of asking.
TEST_F(ZipKnownNamesTest, TheViewKnowsEveryNameTheDirectoryHoldsNow) {
  drive.write("A.TXT", "a");
  ASSERT_EQ(pkzip("A A.TXT"), 0) << said();  // the view has read the directory
  const std::string temporary = pc::temporaryNameFor("B.ZIP", 0);
  struct Case {
    const char* what;
    std::string name;
    std::function<void()> make;
  } cases[] = {
      {"a file", "B.ZIP", [&] { drive.write("B.ZIP", "b"); }},
      {"a temporary file", temporary, [&] { drive.write(temporary, "partial"); }},
      {"a link", "link.zip", [&] { std::filesystem::create_symlink("nowhere", drive / "link.zip"); }},
      {"a directory", "dir.zip", [&] { drive.makeDirectory("dir.zip"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(files().holdsNoEntry(root(), c.name));
    c.make();
    EXPECT_FALSE(files().holdsNoEntry(root(), c.name));
    std::filesystem::remove(drive / c.name);
    EXPECT_TRUE(files().holdsNoEntry(root(), c.name));
  }
  EXPECT_FALSE(files().holdsNoEntry(root(), "A.ZIP"));
  EXPECT_FALSE(files().holdsNoEntry(root(), "A.TXT"));
  EXPECT_TRUE(files().holdsNoEntry(root(), "a.txt")) << "host names are told apart by case";

  // An archive replaced by an exchange of names is still there, and listed.
  drive.write("A.TXT", "changed");
  ASSERT_EQ(pkzip("A A.TXT"), 0) << said();
  EXPECT_EQ(said(), "  A.TXT  replaced, stored, 7 bytes\n");
  EXPECT_FALSE(files().holdsNoEntry(root(), "A.ZIP"));
  EXPECT_EQ(listed(), (std::set<std::string>{"A.TXT", "A.ZIP"}));
  EXPECT_TRUE(files().holdsNoEntry(root(), pc::temporaryNameFor("A.ZIP", 0)));
}

// A temporary file left by a killed run is removed however it came there;
// one that a live run holds, or that is a user's file, stays.
TEST_F(ZipKnownNamesTest, ATemporaryFileMadeBehindTheViewsBackIsStillFound) {
  const std::string temporary = pc::temporaryNameFor("NOTES.ZIP", 0);
  struct Case {
    const char* what;
    bool archiveThere;
    bool withinTheRun;  // made after the run has looked at the directory
    bool held;          // by a live run
    bool removed;
  } cases[] = {
      {"between runs, for a new archive", false, false, false, true},
      {"between runs, for an archive replaced", true, false, false, true},
      {"within the run, for a new archive", false, true, false, true},
      {"within the run, for an archive replaced", true, true, false, true},
      {"held by a live run", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : hostNames()) std::filesystem::remove(drive / name);
    drive.write("OTHER.TXT", "o");
    ASSERT_EQ(pkzip("OTHER OTHER.TXT"), 0) << said();  // the view has read the directory
    drive.write("NOTES.TXT", plainText(3000));
    if (c.archiveThere) {
      ASSERT_EQ(pkzip("NOTES NOTES.TXT"), 0) << said();
      drive.write("NOTES.TXT", plainText(4000));  // to be replaced, not up to date
    }
    pc::UniqueFd holder;
    auto leave = [&] {
      drive.write(temporary, "partial");
      holder.reset(::open((drive / temporary).c_str(), O_RDONLY));
      if (c.held)
        EXPECT_EQ(::flock(holder.get(), LOCK_EX), 0);
      else
        holder.reset();
    };
    if (!c.withinTheRun) leave();
    // Within the run: when its file has been deflated, before the archive is written.
    pc::zip::chunkSeam = [&](pc::zip::DeflatedChunk&, pc::zip::ChunkStage stage) {
      if (c.withinTheRun && stage == pc::zip::ChunkStage::Deflated) leave();
    };
    EXPECT_EQ(pkzip("NOTES NOTES.TXT"), 0) << said();
    pc::zip::chunkSeam = nullptr;
    EXPECT_EQ(entryNames("NOTES.ZIP"), std::set<std::string>{"NOTES.TXT"});
    EXPECT_EQ(std::filesystem::exists(drive / temporary), !c.removed);
    if (c.removed)
      EXPECT_EQ(errors(), "PKZIP: removed " + temporary + ", left behind by an interrupted run\n");
    else
      EXPECT_EQ(TempDir::read(drive / temporary), "partial");
  }
}

// An archive that another program made behind the view's back is added to,
// never replaced: between runs, or within the run before the new archive
// takes its name.
TEST_F(ZipKnownNamesTest, AnArchiveMadeBehindTheViewsBackIsAddedTo) {
  drive.write("MINE.TXT", "this run's file");
  drive.write("THEIRS.TXT", "the other run's file");
  drive.write("OTHER.TXT", "o");
  ASSERT_EQ(pkzip("OTHER OTHER.TXT"), 0) << said();  // the view has read the directory
  for (bool withinTheRun : {false, true}) {
    SCOPED_TRACE(withinTheRun ? "within the run" : "between runs");
    std::filesystem::remove(drive / "BOTH.ZIP");
    // Their archive, made by another machine's PKZIP on the same directory.
    auto theirs = [&] {
      pc::MachineConfig config;
      config.startDirectory = drive.path();
      config.backend = std::make_unique<pc::HeadlessBackend>();
      pc::AssembledMachine elsewhere(std::move(config));
      EXPECT_EQ(pc::runZipProgram(elsewhere, "BOTH THEIRS.TXT"), 0);
    };
    if (!withinTheRun) theirs();
    bool made = false;
    pc::zip::chunkSeam = [&](pc::zip::DeflatedChunk&, pc::zip::ChunkStage stage) {
      if (withinTheRun && !made && stage == pc::zip::ChunkStage::Deflated) {
        made = true;
        theirs();
      }
    };
    EXPECT_EQ(pkzip("BOTH MINE.TXT"), 0) << said();
    pc::zip::chunkSeam = nullptr;
    EXPECT_EQ(entryNames("BOTH.ZIP"), (std::set<std::string>{"THEIRS.TXT", "MINE.TXT"}));
  }
}

}  // namespace
