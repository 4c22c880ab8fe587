// System calls that fail while lx_orb puts an archive on the disk, made to
// fail by a preload library (tests/support/syscall_faults.c): a write that
// finds the disk full, a flush, a rename or a close that meets an I/O error. Whatever
// step fails, the old archive stays byte for byte, no temporary file is left,
// and the run says which archive was not written. The order of the calls
// shows that a replacing archive is on the disk before it takes the old one's
// place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::TempDir;

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ArchivingSyscallFaultsTest : public ::testing::Test {
 protected:
  // lx_orb on DATA.TXT with the preload library and its settings.
  ProgramResult run(std::map<std::string, std::string> settings) {
    ProgramOptions options;
    options.directory = dir.path();
    options.arguments = {"DATA.TXT"};
    options.environment = std::move(settings);
    options.environment["LD_PRELOAD"] = LXORB_SYSCALL_FAULTS;
    // The sanitizer build: its runtime need not come first when a library is preloaded.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    return testing_support::runLxOrb(options);
  }

  // DATA.ZIP of a first version of DATA.TXT, then DATA.TXT changed: the next
  // run replaces the archive.
  std::string makeOldArchive(const std::string& newContent) {
    dir.write("DATA.TXT", "the first version\n");
    ProgramResult first = run({});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    dir.write("DATA.TXT", newContent);
    return TempDir::read(dir / "DATA.ZIP");
  }

  TempDir dir;
};

TEST_F(ArchivingSyscallFaultsTest, AFailedStepOfAnUpdateLeavesTheOldArchiveAndNoTemporaryFile) {
  const std::string large = testing_support::randomBytes(3 << 20, 7);  // stored, written in several parts
  const std::string full =
      "PKZIP: C:\\DATA.ZIP not written, the disk is full: No space left on device; nothing was changed\n";
  const std::string ioError =
      "PKZIP: C:\\DATA.ZIP not written, flushing it to the disk failed: Input/output error; nothing was changed\n";
  const std::string renameError =
      "PKZIP: C:\\DATA.ZIP not written, renaming it into place failed: Input/output error; nothing was changed\n";
  const std::string closeError =
      "PKZIP: C:\\DATA.ZIP not written, closing it failed: Input/output error; nothing was changed\n";
  struct Case {
    const char* what;
    bool update;  // else a new archive
    std::string content;
    const char* variable;
    const char* call;  // the number of the call that fails
    const std::string& message;
    const char* noTmpfile = nullptr;  // a new archive's file without a name refused: "open" or "link"
  };
  const std::vector<Case> cases = {
      {"the one write of a small archive", true, "changed\n", "LXORB_FAIL_WRITE", "1", full},
      {"the first write of a large archive", true, large, "LXORB_FAIL_WRITE", "1", full},
      {"a later write of a large archive", true, large, "LXORB_FAIL_WRITE", "3", full},
      {"the flush before the rename", true, "changed\n", "LXORB_FAIL_FSYNC", "1", ioError},
      {"the flush of a large archive", true, large, "LXORB_FAIL_FSYNC", "1", ioError},
      {"the rename over the old archive", true, "changed\n", "LXORB_FAIL_RENAME", "1", renameError},
      // Closing the archive reports what a network file system could not write.
      {"the close of a replacing archive", true, "changed\n", "LXORB_FAIL_CLOSE", "1", closeError},
      {"the close of a large replacing archive", true, large, "LXORB_FAIL_CLOSE", "1", closeError},
      {"the close of a new archive", false, "new\n", "LXORB_FAIL_CLOSE", "1", closeError},
      {"the write of a new archive", false, "new\n", "LXORB_FAIL_WRITE", "1", full},
      {"the rename of a new archive", false, "new\n", "LXORB_FAIL_RENAME", "1", renameError},
      // Without O_TMPFILE, or without /proc to name such a file, a new archive
      // goes to a named temporary file; after the link was refused, the
      // second write is the named file's.
      {"the write of a new archive, no O_TMPFILE", false, "new\n", "LXORB_FAIL_WRITE", "1", full, "open"},
      {"the rename of a new archive, no O_TMPFILE", false, "new\n", "LXORB_FAIL_RENAME", "1", renameError, "open"},
      {"the close of a new archive, no O_TMPFILE", false, "new\n", "LXORB_FAIL_CLOSE", "1", closeError, "open"},
      {"the write of a new archive, no /proc", false, "new\n", "LXORB_FAIL_WRITE", "2", full, "link"},
      {"the rename of a new archive, no /proc", false, "new\n", "LXORB_FAIL_RENAME", "1", renameError, "link"},
      // The file without a name is closed twice first: a copy of its
      // descriptor before its link is tried, then itself, copied.
      {"the close of a new archive, no /proc", false, "new\n", "LXORB_FAIL_CLOSE", "3", closeError, "link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "DATA.ZIP");
    std::string old;
    if (c.update)
      old = makeOldArchive(c.content);
    else
      dir.write("DATA.TXT", c.content);
    std::map<std::string, std::string> settings = {{c.variable, c.call}};
    if (c.noTmpfile) settings["LXORB_NO_TMPFILE"] = c.noTmpfile;
    ProgramResult result = run(settings);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(contains(result.output, c.message)) << result.output;
    EXPECT_TRUE(contains(result.output, "\nlx_orb: 1 file could not be archived\n 1 files processed\n"))
        << result.output;
    if (c.update) {
      EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"DATA.TXT", "DATA.ZIP"})) << "no temporary file";
      EXPECT_TRUE(TempDir::read(dir / "DATA.ZIP") == old) << "the old archive as it was";
    } else {
      EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"DATA.TXT"})) << "no archive, no temporary file";
    }
  }
}

// The archive's last close, once it has its name (a copy of its descriptor
// was closed without a fault before): a new archive goes again and the run
// says so; a replacing one was flushed and stands where the old one stood,
// so the run says it was replaced.
TEST_F(ArchivingSyscallFaultsTest, AFailedLastCloseIsSaidOnlyWhereItCanBeUndone) {
  dir.write("DATA.TXT", "new\n");
  ProgramResult added = run({{"LXORB_FAIL_CLOSE", "2"}});
  EXPECT_EQ(added.exitCode, 1) << added.output;
  EXPECT_TRUE(contains(added.output,
                       "PKZIP: C:\\DATA.ZIP not written, closing it failed: Input/output error; nothing was changed\n"))
      << added.output;
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"DATA.TXT"})) << "no archive, no temporary file";

  makeOldArchive("changed\n");
  ProgramResult replaced = run({{"LXORB_FAIL_CLOSE", "2"}});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
  EXPECT_TRUE(contains(replaced.output, "  DATA.TXT  replaced, stored, 8 bytes\n")) << replaced.output;
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"DATA.TXT", "DATA.ZIP"})) << "no temporary file";
  std::vector<testing_support::ZipEntry> entries = testing_support::readWithPython(dir / "DATA.ZIP");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].content, "changed\n");
}

// A new archive is written whole before it takes its name: to a file without
// a name that is then linked to it, or where the host makes or links no such
// file, to a named temporary file that is then renamed.
TEST_F(ArchivingSyscallFaultsTest, ANewArchiveTakesItsNameOnlyWhenComplete) {
  TempDir logs;
  struct Case {
    const char* what;
    const char* noTmpfile;
    std::string namedFrom;  // what the rename to DATA.ZIP names, up to its number
  } cases[] = {
      {"a file without a name", nullptr, "/proc/self/fd/"},
      {"no O_TMPFILE", "open", ".DATA.ZIP.lx_orb-partial"},
      {"no /proc", "link", ".DATA.ZIP.lx_orb-partial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "DATA.ZIP");
    dir.write("DATA.TXT", "new\n");
    const fs::path log = logs / (std::string("calls-") + (c.noTmpfile ? c.noTmpfile : "unnamed"));
    std::map<std::string, std::string> settings = {{"LXORB_CALL_LOG", log.string()}};
    if (c.noTmpfile) settings["LXORB_NO_TMPFILE"] = c.noTmpfile;
    ProgramResult result = run(settings);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(contains(result.output, "  DATA.TXT  added, stored, 4 bytes\n")) << result.output;
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"DATA.TXT", "DATA.ZIP"})) << "no temporary file";
    EXPECT_TRUE(testing_support::unzipTests(dir / "DATA.ZIP"));

    std::vector<std::string> calls;  // the closes left out
    std::istringstream lines(TempDir::read(log));
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with("close ")) calls.push_back(line);
    ASSERT_GE(calls.size(), 2u) << TempDir::read(log);
    const std::string& named = calls.back();
    EXPECT_EQ(named.rfind("rename " + c.namedFrom, 0), 0u) << TempDir::read(log);
    EXPECT_EQ(named.substr(named.size() - 9), " DATA.ZIP") << TempDir::read(log);
    EXPECT_EQ(calls[calls.size() - 2].rfind("write ", 0), 0u) << "written before it is named\n" << TempDir::read(log);
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("fsync ", 0) == 0; }),
        0)
        << "a new archive replaces nothing: nothing is flushed\n"
        << TempDir::read(log);
  }
}

// The calls of an update in their order: every write of the new archive (to
// a file without a name, "#INODE (deleted)" in /proc, or to its temporary
// name), its flush, then the exchange with the old one; nothing else is
// flushed. So too where the file cannot be made without a name, or made so
// but not linked (its bytes are copied into a named file).
TEST_F(ArchivingSyscallFaultsTest, AReplacingArchiveIsFlushedBeforeItsRename) {
  TempDir logs;
  for (const char* noTmpfile : {"", "open", "link"})
    for (const std::string& content : {std::string("changed\n"), testing_support::randomBytes(3 << 20, 8)}) {
      SCOPED_TRACE(std::string(noTmpfile) + " " + std::to_string(content.size()));
      makeOldArchive(content);
      const fs::path log = logs / ("calls-" + std::string(noTmpfile) + std::to_string(content.size()));
      std::map<std::string, std::string> settings = {{"LXORB_CALL_LOG", log.string()}};
      if (*noTmpfile) settings["LXORB_NO_TMPFILE"] = noTmpfile;
      ProgramResult result = run(settings);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      std::vector<std::string> calls;
      std::istringstream lines(TempDir::read(log));
      for (std::string line; std::getline(lines, line);) calls.push_back(line);

      // The rename that replaced DATA.ZIP names the temporary file.
      std::string temporary;
      size_t renamed = calls.size();
      for (size_t i = 0; i < calls.size(); ++i) {
        std::istringstream words(calls[i]);
        std::string call, from, to;
        words >> call >> from >> to;
        if (call == "rename" && to == "DATA.ZIP") {
          temporary = (dir / from).string();
          renamed = i;
        }
      }
      ASSERT_FALSE(temporary.empty()) << TempDir::read(log);
      auto isTheNewArchive = [&](const std::string& call, const std::string& kind) {
        if (call.rfind(kind + " ", 0) != 0) return false;
        const fs::path path = call.substr(kind.size() + 1);
        return path == temporary || (path.parent_path() == dir.path() && path.filename().string().rfind("#", 0) == 0);
      };
      size_t lastWrite = calls.size(), flushed = calls.size();
      for (size_t i = 0; i < renamed; ++i) {
        if (isTheNewArchive(calls[i], "write")) lastWrite = i;
        if (isTheNewArchive(calls[i], "fsync")) flushed = i;
      }
      ASSERT_LT(lastWrite, renamed) << TempDir::read(log);
      EXPECT_LT(flushed, renamed) << "flushed before the rename\n" << TempDir::read(log);
      EXPECT_GT(flushed, lastWrite) << "flushed after the last write\n" << TempDir::read(log);
      EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                              [](const std::string& call) { return call.rfind("fsync ", 0) == 0; }),
                1)
          << "the new archive is the only thing flushed\n"
          << TempDir::read(log);
    }
}

}  // namespace
