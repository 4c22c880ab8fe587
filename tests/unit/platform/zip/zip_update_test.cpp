// The archive update on host directories, checked with Python's zipfile and
// Info-ZIP's unzip.
#include "platform/zip/zip_update.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include "platform/host/local_time.h"
#include "platform/host/temporary_names.h"
#include "platform/zip/zip_archive_replacement.h"
#include "platform/zip/zip_records.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

using pc::zip::ArchiveUpdate;
using pc::zip::EntryReport;
using pc::zip::Outcome;
using pc::zip::Problem;
using testing_support::plainText;
using testing_support::randomBytes;
using testing_support::readWithPython;
using testing_support::TempDir;

time_t fixedTime() { return pc::localMoment(2021, 3, 4, 5, 6, 8); }

mode_t permissionsOf(const std::filesystem::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 07777;
}

void setModificationTime(const std::filesystem::path& file, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class ZipUpdateTest : public ::testing::Test {
 protected:
  struct Run {
    Outcome opened, added, committed;
    std::vector<EntryReport> reports;
  };

  // Adds the host files `names` of the directory to `archive` and commits.
  Run update(const std::string& archive, const std::vector<std::string>& names, pc::zip::Chunking chunking = {}) {
    Run run;
    ArchiveUpdate update;
    update.setChunking(chunking);
    pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    run.opened = update.open(directory, archive);
    if (!run.opened.ok()) return run;
    for (const std::string& name : names) {
      pc::UniqueFd file;
      struct stat info;
      run.added = pc::zip::openRegularFile(directory.get(), name, file, info);
      if (!run.added.ok()) return run;
      EntryReport report;
      run.added = update.add(std::move(file), info, name, report, directory.get());
      if (!run.added.ok()) return run;
    }
    run.committed = update.commit();
    run.reports = update.reports();
    return run;
  }

  std::set<std::string> directoryNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    return names;
  }

  TempDir dir;
};

TEST_F(ZipUpdateTest, NewArchiveHoldsEachFileUnderItsHostNameWithItsTime) {
  struct File {
    std::string name, content;
    bool deflated;
  };
  const std::vector<File> files = {
      {"notes.txt", plainText(20000), true},
      {"noise.bin", randomBytes(4096, 1), false},  // deflate cannot shrink it
      {"empty.dat", "", false},
      {"a", "x", false},
      {"Grüße €.txt", plainText(300), true},
      {"tab\tbell\a.txt", plainText(300), true},  // control characters: stored as the bytes they are
  };
  for (const File& f : files) setModificationTime(dir.write(f.name, f.content), fixedTime());
  std::vector<std::string> names;
  for (const File& f : files) names.push_back(f.name);

  // One chunk a file; small chunks on one thread and on several (streamed
  // past the first chunks).
  for (pc::zip::Chunking chunking : {pc::zip::Chunking{}, pc::zip::Chunking{1024, 1}, pc::zip::Chunking{1024, 4}}) {
    SCOPED_TRACE(testing::Message() << chunking.chunkSize << " bytes a chunk, " << chunking.threads << " threads");
    std::filesystem::remove(dir / "out.zip");
    Run run = update("out.zip", names, chunking);
    ASSERT_TRUE(run.opened.ok()) << run.opened.detail;
    ASSERT_TRUE(run.added.ok()) << run.added.detail;
    ASSERT_TRUE(run.committed.ok()) << run.committed.detail;

    std::string error;
    std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "out.zip", &error);
    ASSERT_EQ(entries.size(), files.size()) << error;
    std::string unzipOutput;
    EXPECT_TRUE(testing_support::unzipTests(dir / "out.zip", &unzipOutput)) << unzipOutput;
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].name);
      EXPECT_EQ(entries[i].name, files[i].name);
      EXPECT_EQ(entries[i].content, files[i].content);
      EXPECT_EQ(entries[i].method, files[i].deflated ? 8 : 0);
      EXPECT_EQ(run.reports[i].deflated, files[i].deflated);
      EXPECT_EQ(entries[i].compressedSize, run.reports[i].storedSize) << "the deflated data as it was made";
      EXPECT_FALSE(run.reports[i].replaced);
      bool ascii = std::all_of(files[i].name.begin(), files[i].name.end(), [](char c) { return (c & 0x80) == 0; });
      EXPECT_EQ((entries[i].flags & 0x800) != 0, !ascii) << "the UTF-8 flag";
      EXPECT_EQ(entries[i].dateTime, (std::array<int, 6>{2021, 3, 4, 5, 6, 8}));
      // The extended timestamp holds the time to the second, in UTC.
      auto fields = testing_support::extraFields(entries[i].extra);
      ASSERT_EQ(fields.size(), 1u);
      EXPECT_EQ(fields[0].first, 0x5455);
      ASSERT_EQ(fields[0].second.size(), 5u);
      uint32_t seconds = 0;
      for (int b = 4; b >= 1; --b) seconds = seconds << 8 | static_cast<unsigned char>(fields[0].second[b]);
      EXPECT_EQ(seconds, static_cast<uint32_t>(fixedTime()));
    }
    std::set<std::string> expected(names.begin(), names.end());
    expected.insert("out.zip");
    EXPECT_EQ(directoryNames(), expected) << "no temporary file is left";
  }
}

TEST_F(ZipUpdateTest, ReplacesAnEntryMatchedWithoutCaseAndDropsItsExtraFields) {
  dir.write("REPORT.TXT", "the old report\n");
  dir.write("other.txt", plainText(1000));
  // Info-ZIP's zip writes extra fields of its own (timestamps, owner).
  auto made = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) +
                                        " && zip -q old.zip REPORT.TXT other.txt");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::filesystem::remove(dir / "REPORT.TXT");
  ASSERT_EQ(::chmod((dir / "old.zip").c_str(), 0640), 0);
  dir.write("Report.txt", plainText(5000));

  Run run = update("old.zip", {"Report.txt"});
  ASSERT_TRUE(run.committed.ok()) << run.opened.detail << run.added.detail << run.committed.detail;
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_TRUE(run.reports[0].replaced);

  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "old.zip");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Report.txt") << "replaced in place, under the file's own name";
  EXPECT_EQ(entries[0].content, plainText(5000));
  auto fields = testing_support::extraFields(entries[0].extra);
  ASSERT_EQ(fields.size(), 1u) << "only the new timestamp";
  EXPECT_EQ(fields[0].first, 0x5455);
  EXPECT_EQ(entries[1].name, "other.txt");
  EXPECT_EQ(entries[1].content, plainText(1000));
  EXPECT_GT(testing_support::extraFields(entries[1].extra).size(), 0u) << "the other entry is copied as it was";

  struct stat info;
  ASSERT_EQ(::stat((dir / "old.zip").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the archive keeps its permissions";
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"Report.txt", "old.zip", "other.txt"}));
}

TEST_F(ZipUpdateTest, FilesAddedTogetherWhoseNamesDifferOnlyInCaseAreBothKept) {
  dir.write("README.TXT", "capitals");
  dir.write("readme.txt", "small letters");
  Run run = update("both.zip", {"README.TXT", "readme.txt"});
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  EXPECT_FALSE(run.reports[1].replaced);
  // Added again later, each replaces its own entry.
  dir.write("readme.txt", "small letters, changed");
  run = update("both.zip", {"readme.txt"});
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  EXPECT_TRUE(run.reports[0].replaced);
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "both.zip");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name + "=" + entries[0].content, "README.TXT=capitals");
  EXPECT_EQ(entries[1].name + "=" + entries[1].content, "readme.txt=small letters, changed");
}

TEST_F(ZipUpdateTest, AnArchiveThatFailsItsCheckIsLeftAsItWas) {
  dir.write("in.txt", plainText(3000));
  auto made = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) + " && zip -q good.zip in.txt");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const std::string good = TempDir::read(dir / "good.zip");

  std::string localNameChanged = good;  // the local header disagrees with the central directory
  localNameChanged[30] = 'X';
  std::string localNameTooLong = good;  // the local header's name runs past the end of the file
  localNameTooLong[27] = '\xff';
  std::string missingZip64 = good;  // sizes that call for a ZIP64 field the entry does not have
  missingZip64.replace(good.find("PK\x01\x02") + 20, 4, "\xff\xff\xff\xff");
  auto le32 = [](uint32_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
  };
  const uint32_t pastTheEnd = static_cast<uint32_t>(good.size() + 1000);
  std::string directoryPastTheEnd = good;  // the end record points past the end of the file
  directoryPastTheEnd.replace(good.size() - 22 + 16, 4, le32(pastTheEnd));
  std::string headerPastTheEnd = good;  // the central header's local header offset too
  headerPastTheEnd.replace(good.find("PK\x01\x02") + 42, 4, le32(pastTheEnd));
  struct Case {
    const char* what;
    std::string bytes;
    std::set<Problem> problems;
  } cases[] = {
      {"not an archive at all", "just some text, no archive\n", {Problem::NotAnArchive}},
      {"the end cut off", good.substr(0, good.size() - 10), {Problem::NotAnArchive, Problem::Inconsistent}},
      {"a local header that disagrees", localNameChanged, {Problem::Inconsistent}},
      {"a local header that runs past the end", localNameTooLong, {Problem::Inconsistent}},
      {"a ZIP64 field missing", missingZip64, {Problem::Inconsistent}},
      {"a central directory past the end", directoryPastTheEnd, {Problem::Inconsistent}},
      {"a local header offset past the end", headerPastTheEnd, {Problem::Inconsistent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bad.zip", c.bytes);
    Run run = update("bad.zip", {"in.txt"});
    EXPECT_FALSE(run.opened.ok());
    EXPECT_TRUE(c.problems.count(run.opened.problem))
        << static_cast<int>(run.opened.problem) << " " << run.opened.detail;
    EXPECT_EQ(TempDir::read(dir / "bad.zip"), c.bytes);
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"bad.zip", "good.zip", "in.txt"}));
  }
}

TEST_F(ZipUpdateTest, RefusesWhatItMustNotWrite) {
  dir.write("in.txt", plainText(100));
  dir.write("target.zip", "");
  dir.write("locked.zip", "");
  ASSERT_EQ(::chmod((dir / "locked.zip").c_str(), 0444), 0);
  std::filesystem::create_symlink("target.zip", dir / "link.zip");
  std::filesystem::create_directory(dir / "folder.zip");

  struct Case {
    const char* archive;
    Problem problem;
  } cases[] = {
      {"locked.zip", Problem::ReadOnly},    // DOS shows it read-only
      {"link.zip", Problem::CannotOpen},    // a symbolic link is not followed
      {"folder.zip", Problem::CannotOpen},  // not a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    Run run = update(c.archive, {"in.txt"});
    EXPECT_EQ(run.opened.problem, c.problem) << run.opened.detail;
  }
  EXPECT_EQ(TempDir::read(dir / "target.zip"), "");
  EXPECT_EQ(TempDir::read(dir / "locked.zip"), "");
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"folder.zip", "in.txt", "link.zip", "locked.zip", "target.zip"}));
}

TEST_F(ZipUpdateTest, OpensOnlyRegularFilesWithoutWaiting) {
  dir.write("real.txt", "x");
  std::filesystem::create_symlink("real.txt", dir / "link.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // opening it for reading must not block
  std::filesystem::create_directory(dir / "sub");
  pc::UniqueFd directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));

  for (const char* name : {"link.txt", "pipe", "sub", "missing"}) {
    SCOPED_TRACE(name);
    pc::UniqueFd file;
    struct stat info;
    bool missing = false;
    Outcome opened = pc::zip::openRegularFile(directory.get(), name, file, info, &missing);
    EXPECT_EQ(opened.problem, Problem::CannotOpen);
    EXPECT_FALSE(file.valid());
    EXPECT_EQ(missing, std::string(name) == "missing");
  }
}

TEST_F(ZipUpdateTest, ANewArchiveNeverReplacesAFileThatAppearedMeanwhile) {
  dir.write("in.txt", plainText(100));
  pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
  ArchiveUpdate update;
  ASSERT_TRUE(update.open(directory, "new.zip").ok());
  EXPECT_TRUE(update.isNew());
  pc::UniqueFd file;
  struct stat info;
  ASSERT_TRUE(pc::zip::openRegularFile(directory.get(), "in.txt", file, info).ok());
  EntryReport report;
  ASSERT_TRUE(update.add(std::move(file), info, "in.txt", report).ok());
  dir.write("new.zip", "somebody else's file");

  // The update turns to the file that took the name, which is no archive.
  Outcome committed = update.commit();
  EXPECT_EQ(committed.problem, Problem::NotAnArchive) << committed.detail;
  EXPECT_EQ(TempDir::read(dir / "new.zip"), "somebody else's file");
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"in.txt", "new.zip"}));
}

TEST_F(ZipUpdateTest, NothingAddedWritesNothing) {
  Run run = update("none.zip", {});
  EXPECT_TRUE(run.committed.ok());
  EXPECT_TRUE(directoryNames().empty());
}

// The update in a child process under a file size limit: it must fail as a
// full disk, leave the old archive whole and no temporary file behind.
TEST_F(ZipUpdateTest, AFullDiskLeavesTheOldArchiveWhole) {
  dir.write("small.txt", plainText(100));
  dir.write("big.bin", randomBytes(1 << 20, 7));
  ASSERT_TRUE(update("archive.zip", {"small.txt"}).committed.ok());
  const std::string before = TempDir::read(dir / "archive.zip");

  for (pc::zip::Chunking chunking : {pc::zip::Chunking{}, pc::zip::Chunking{65536, 4}}) {
    SCOPED_TRACE(chunking.chunkSize);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit small = {256 * 1024, 256 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &small);
      Run run = update("archive.zip", {"big.bin"}, chunking);
      ::_exit(static_cast<int>(run.committed.problem));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Problem::FileSizeLimit));
    EXPECT_EQ(TempDir::read(dir / "archive.zip"), before);
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"archive.zip", "big.bin", "small.txt"}));
  }
}

// A file whose name differs from an entry's only in case replaces that entry
// only when no file of the entry's own name is there any more.
TEST_F(ZipUpdateTest, AnEntryOfAnotherFileThatDiffersOnlyInCaseIsKeptAcrossRuns) {
  dir.write("notes.txt", "small letters");
  dir.write("notes.Txt", "a capital T");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    for (const char* name : {"notes.txt", "notes.Txt"}) ASSERT_TRUE(update("notes.zip", {name}).committed.ok());
    std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "notes.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name + "=" + entries[0].content, "notes.txt=small letters");
    EXPECT_EQ(entries[1].name + "=" + entries[1].content, "notes.Txt=a capital T");
  }
  std::filesystem::remove(dir / "notes.txt");
  dir.write("NOTES.TXT", "renamed in capitals");
  Run run = update("notes.zip", {"NOTES.TXT"});
  ASSERT_TRUE(run.committed.ok());
  EXPECT_TRUE(run.reports[0].replaced) << "the file of that name is gone: its entry is replaced";
  EXPECT_EQ(readWithPython(dir / "notes.zip").size(), 2u);
}

TEST_F(ZipUpdateTest, AnArchiveIsNeverReadableByWhoCannotReadItsFiles) {
  const mode_t previousMask = ::umask(022);
  struct Case {
    mode_t file;
    std::optional<mode_t> existingArchive;
    mode_t archive;
  } cases[] = {
      {0600, std::nullopt, 0600}, {0640, std::nullopt, 0640}, {0644, std::nullopt, 0644}, {0666, std::nullopt, 0644},
      {0600, 0644, 0600},         {0644, 0600, 0600},         {0640, 0666, 0640},         {0400, 0644, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file) + " " + std::to_string(c.existingArchive.value_or(0)));
    std::filesystem::remove(dir / "secret.zip");
    dir.write("other.txt", "other");
    if (c.existingArchive) {
      ASSERT_TRUE(update("secret.zip", {"other.txt"}).committed.ok());
      ASSERT_EQ(::chmod((dir / "secret.zip").c_str(), *c.existingArchive), 0);
    }
    std::filesystem::remove(dir / "secret.txt");
    ASSERT_EQ(::chmod(dir.write("secret.txt", "secret").c_str(), c.file), 0);
    Run run = update("secret.zip", {"secret.txt"});
    ASSERT_TRUE(run.committed.ok()) << run.opened.detail << run.added.detail << run.committed.detail;
    EXPECT_EQ(permissionsOf(dir / "secret.zip"), c.archive);
  }
  ::umask(previousMask);
}

TEST_F(ZipUpdateTest, ReplacingAnArchiveKeepsItsUserAttributes) {
  dir.write("in.txt", "first");
  ASSERT_TRUE(update("kept.zip", {"in.txt"}).committed.ok());
  const std::string dosAttributes = "0x21";
  if (::setxattr((dir / "kept.zip").c_str(), "user.DOSATTRIB", dosAttributes.data(), dosAttributes.size(), 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  ASSERT_EQ(::setxattr((dir / "kept.zip").c_str(), "user.comment", "", 0, 0), 0);
  dir.write("in.txt", "second");
  ASSERT_TRUE(update("kept.zip", {"in.txt"}).committed.ok());
  char value[16] = {};
  EXPECT_EQ(::getxattr((dir / "kept.zip").c_str(), "user.DOSATTRIB", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), dosAttributes);
  EXPECT_EQ(::getxattr((dir / "kept.zip").c_str(), "user.comment", value, sizeof value), 0);
  EXPECT_EQ(readWithPython(dir / "kept.zip").at(0).content, "second");
}

TEST_F(ZipUpdateTest, DatesAreHeldToWhatDosCanSayAndTheExactTimeGoesInTheTimestamp) {
  struct Case {
    const char* what;
    time_t when;
    std::array<int, 6> dosDate;
    bool exactTimestamp;  // false: none, or one that cannot hold it
  } cases[] = {
      {"before 1980", pc::localMoment(1979, 12, 31, 12, 0, 0), {1980, 1, 1, 0, 0, 0}, true},
      {"after 2038, an odd second", pc::localMoment(2050, 6, 1, 12, 0, 1), {2050, 6, 1, 12, 0, 0}, true},
      {"after 2107", pc::localMoment(2300, 1, 1, 0, 0, 0), {2107, 12, 31, 23, 59, 58}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "dated.zip");
    std::filesystem::path file = dir.write("dated.txt", "dated");
    struct timespec times[2] = {{c.when, 0}, {c.when, 0}};
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) GTEST_SKIP() << "the file system cannot hold the time";
    ASSERT_TRUE(update("dated.zip", {"dated.txt"}).committed.ok());
    std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "dated.zip");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].dateTime, c.dosDate);
    std::optional<uint32_t> seconds = testing_support::extendedTimestamp(entries[0]);
    if (c.exactTimestamp) {
      EXPECT_EQ(seconds, static_cast<uint32_t>(c.when));
      // unzip restores the time to the second from it.
      TempDir out;
      auto unzipped =
          testing_support::runShell("unzip -q -o " + testing_support::shellQuote((dir / "dated.zip").string()) +
                                    " -d " + testing_support::shellQuote(out.path().string()));
      ASSERT_EQ(unzipped.exitCode, 0) << unzipped.output;
      struct stat restored {};
      ASSERT_EQ(::stat((out / "dated.txt").c_str(), &restored), 0);
      EXPECT_EQ(restored.st_mtime, c.when);
    } else {
      EXPECT_FALSE(seconds.has_value()) << "no timestamp that wraps";
    }
  }
}

// A second update of the same archive waits for the first; when the first
// has put a new archive in place meanwhile, the second adds to that one.
TEST_F(ZipUpdateTest, AnUpdateWaitsForAnotherAndAddsToTheArchiveItLeft) {
  dir.write("REPORT.TXT", "the report");
  dir.write("REPORT.DOC", "the document");
  ASSERT_TRUE(update("REPORT.ZIP", {"REPORT.TXT"}).committed.ok());
  const std::string firstArchive = TempDir::read(dir / "REPORT.ZIP");
  ASSERT_TRUE(update("REPORT.ZIP", {"REPORT.DOC"}).committed.ok());
  const std::string bothArchive = TempDir::read(dir / "REPORT.ZIP");
  dir.write("REPORT.ZIP", firstArchive);

  pc::UniqueFd held(::open((dir / "REPORT.ZIP").c_str(), O_RDONLY));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
  ArchiveUpdate second;
  int waits = 0;
  Outcome opened = second.open(directory, "REPORT.ZIP", [&] {
    ++waits;
    // The other update ends: its archive takes the name, its lock goes.
    dir.write(".other", bothArchive);
    std::filesystem::rename(dir / ".other", dir / "REPORT.ZIP");
    held.reset();
  });
  ASSERT_TRUE(opened.ok()) << opened.detail;
  EXPECT_EQ(waits, 1);
  dir.write("REPORT.TXT", "the report, changed");
  pc::UniqueFd file;
  struct stat info;
  ASSERT_TRUE(pc::zip::openRegularFile(directory.get(), "REPORT.TXT", file, info).ok());
  EntryReport report;
  ASSERT_TRUE(second.add(std::move(file), info, "REPORT.TXT", report).ok());
  ASSERT_TRUE(second.commit().ok());
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "REPORT.ZIP");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].content, "the report, changed");
  EXPECT_EQ(entries[1].content, "the document") << "the other update's entry is kept";
}

// The name must still lead to the archive that was opened when the new one
// takes its place; else nothing is written.
TEST_F(ZipUpdateTest, AnArchiveReplacedMeanwhileIsNotOverwritten) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"rewritten by another program",
       [this] {
         dir.write(".other", "another program's archive");
         std::filesystem::rename(dir / ".other", dir / "swap.zip");
       }},
      {"a link swapped in",
       [this] {
         std::filesystem::remove(dir / "swap.zip");
         std::filesystem::create_symlink("in.txt", dir / "swap.zip");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "swap.zip");
    dir.write("in.txt", plainText(100));
    ASSERT_TRUE(update("swap.zip", {"in.txt"}).committed.ok());
    pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    ArchiveUpdate update;
    ASSERT_TRUE(update.open(directory, "swap.zip").ok());
    dir.write("in.txt", plainText(200));  // changed: the archive must be written
    pc::UniqueFd file;
    struct stat info;
    ASSERT_TRUE(pc::zip::openRegularFile(directory.get(), "in.txt", file, info).ok());
    EntryReport report;
    ASSERT_TRUE(update.add(std::move(file), info, "in.txt", report).ok());
    c.meanwhile();
    const auto swapped = std::filesystem::symlink_status(dir / "swap.zip").type();
    const std::string swappedContent = TempDir::read(dir / "swap.zip");

    Outcome committed = update.commit();
    EXPECT_EQ(committed.problem, Problem::WriteFailed);
    EXPECT_EQ(committed.detail, "the archive was replaced by another program meanwhile");
    EXPECT_EQ(std::filesystem::symlink_status(dir / "swap.zip").type(), swapped);
    EXPECT_EQ(TempDir::read(dir / "swap.zip"), swappedContent);
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"in.txt", "swap.zip"}));
  }
}

TEST_F(ZipUpdateTest, ATemporaryFileThatNoLiveProcessHoldsIsRemoved) {
  const std::string temporary = pc::temporaryNameFor("archive.zip", 0);
  struct Case {
    const char* what;
    bool heldByALiveProcess;
  } cases[] = {{"left by a killed run", false}, {"being written by a live run", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "archive.zip");
    dir.write("in.txt", plainText(100));
    dir.write(temporary, "partial");
    pc::UniqueFd held(::open((dir / temporary).c_str(), O_RDONLY));
    if (c.heldByALiveProcess)
      ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    else
      held.reset();

    pc::SharedFd directory(pc::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    ArchiveUpdate update;
    ASSERT_TRUE(update.open(directory, "archive.zip").ok());
    pc::UniqueFd file;
    struct stat info;
    ASSERT_TRUE(pc::zip::openRegularFile(directory.get(), "in.txt", file, info).ok());
    EntryReport report;
    ASSERT_TRUE(update.add(std::move(file), info, "in.txt", report).ok());
    ASSERT_TRUE(update.commit().ok());
    EXPECT_EQ(readWithPython(dir / "archive.zip").size(), 1u);
    if (c.heldByALiveProcess) {
      EXPECT_TRUE(update.staleTemporariesRemoved().empty());
      EXPECT_EQ(TempDir::read(dir / temporary), "partial");
      EXPECT_EQ(directoryNames(), (std::set<std::string>{"archive.zip", "in.txt", temporary}));
      held.reset();
      std::filesystem::remove(dir / temporary);
    } else {
      EXPECT_EQ(update.staleTemporariesRemoved(), std::vector<std::string>{temporary});
      EXPECT_EQ(directoryNames(), (std::set<std::string>{"archive.zip", "in.txt"}));
    }
  }
}

}  // namespace

namespace {

// Chunks of 1 KiB stand for the shipped ones of 512 KiB, so each edge takes a few
// bytes; each file is written on one thread and on several.
TEST_F(ZipUpdateTest, EveryChunkingEdgeReadsBackWithBothReaders) {
  constexpr size_t kChunk = 1024;
  struct Case {
    std::string name, content;
    bool deflated;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"one-byte", "x", false},
      {"one-chunk", plainText(kChunk), true},
      {"one-chunk-and-a-byte", plainText(kChunk + 1), true},
      {"stored-chunk-between", plainText(3 * kChunk) + randomBytes(kChunk, 2) + plainText(2 * kChunk + 17), true},
      {"noise", randomBytes(5 * kChunk + 3, 3), false},  // no chunk shrinks: the entry is stored
      // Decided on its first chunks, the rest deflated while the archive is written.
      {"long-text", plainText(40 * kChunk + 5), true},
      {"noise-then-text", randomBytes(3 * kChunk, 4) + plainText(30 * kChunk), true},
  };
  for (const Case& c : cases) dir.write(c.name, c.content);
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);

  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::filesystem::remove(dir / "edges.zip");
    Run run = update("edges.zip", names, {kChunk, threads});
    ASSERT_TRUE(run.added.ok()) << run.added.detail;
    ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
    std::string output;
    EXPECT_TRUE(testing_support::unzipTests(dir / "edges.zip", &output)) << output;
    std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "edges.zip", &output);
    ASSERT_EQ(entries.size(), cases.size()) << output;
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      EXPECT_EQ(entries[i].content, cases[i].content);
      EXPECT_EQ(entries[i].method, cases[i].deflated ? 8 : 0);
      EXPECT_EQ(entries[i].flags & 0x6, 0) << "deflated at the normal setting";
      EXPECT_EQ(entries[i].compressedSize, run.reports[i].storedSize);
      if (cases[i].deflated) {
        EXPECT_LT(run.reports[i].storedSize, cases[i].content.size());
      }
    }
  }
}

// A file whose first chunks do not shrink is stored whole, though a later
// part would: the method is chosen before the rest is read.
TEST_F(ZipUpdateTest, AFileWhoseFirstChunksDoNotShrinkIsStored) {
  constexpr size_t kChunk = 1024;
  const std::string content = randomBytes(pc::zip::kLookAheadChunks * kChunk, 5) + plainText(20 * kChunk);
  dir.write("mixed", content);
  Run run = update("mixed.zip", {"mixed"}, {kChunk, 2});
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "mixed.zip");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].method, 0);
  EXPECT_EQ(entries[0].content, content);
}

// An entry that Info-ZIP deflated at its maximum setting (Defl:X) is
// replaced by one deflated at the normal one, as a new entry is.
TEST_F(ZipUpdateTest, AReplacedEntryIsDeflatedAtTheNormalSetting) {
  dir.write("report.txt", plainText(50000));
  ASSERT_EQ(testing_support::runShell("cd " + testing_support::shellQuote(dir.path().string()) +
                                      " && zip -q -9 old.zip report.txt")
                .exitCode,
            0);
  ASSERT_NE(readWithPython(dir / "old.zip").at(0).flags & 0x6, 0) << "zip -9 sets the maximum compression bits";
  dir.write("report.txt", plainText(60000));
  Run run = update("old.zip", {"report.txt"});
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  ASSERT_TRUE(run.reports.at(0).replaced);
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "old.zip");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].method, 8);
  EXPECT_EQ(entries[0].flags & 0x6, 0);
  EXPECT_EQ(entries[0].content, plainText(60000));
  testing_support::CommandResult listing =
      testing_support::runShell("unzip -v " + testing_support::shellQuote((dir / "old.zip").string()));
  EXPECT_NE(listing.output.find("Defl:N"), std::string::npos) << listing.output;
}

// Past 4 GiB the entry needs ZIP64 sizes. The file is sparse (4 GiB of
// holes and some text), so it takes no disk space and deflates fast.
TEST_F(ZipUpdateTest, AFileAbove4GiBGetsZip64Sizes) {
  constexpr uint64_t k4GiB = 4ull << 30;
  const std::string tail = plainText(5000);
  {
    pc::UniqueFd file(::open((dir / "huge.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_TRUE(file);
    ASSERT_EQ(::pwrite(file.get(), tail.data(), tail.size(), static_cast<off_t>(k4GiB)),
              static_cast<ssize_t>(tail.size()));
  }
  Run run = update("huge.zip", {"huge.bin"});
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  EXPECT_TRUE(run.reports.at(0).deflated);
  // unzip lists its sizes (testing it would take as long again as Python's
  // read); Python reads it through, checking the CRC at the end, without holding it.
  const char* check = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    info = archive.infolist()[0]
    total, last = 0, b""
    with archive.open(info) as data:
        while True:
            piece = data.read(1 << 24)
            if not piece:
                break
            total += len(piece)
            last = (last + piece)[-5000:]
    print(info.file_size, info.compress_type, total, last == open(sys.argv[2], "rb").read())
)";
  dir.write("tail.txt", tail);
  testing_support::CommandResult python =
      testing_support::runShell("python3 -c " + testing_support::shellQuote(check) + " " +
                                testing_support::shellQuote((dir / "huge.zip").string()) + " " +
                                testing_support::shellQuote((dir / "tail.txt").string()));
  const std::string size = std::to_string(k4GiB + tail.size());
  EXPECT_EQ(python.output, size + " 8 " + size + " True\n");
  testing_support::CommandResult listing =
      testing_support::runShell("unzip -v " + testing_support::shellQuote((dir / "huge.zip").string()));
  EXPECT_EQ(listing.exitCode, 0) << listing.output;
  EXPECT_NE(listing.output.find(size + "  Defl:N"), std::string::npos) << listing.output;
}

}  // namespace

namespace {

// Compares an archive before and after an update, with Python's zipfile: what
// came before the first entry, every old entry's bytes from its local header
// to the end of its data descriptor, every field of its central record but
// the offset, and the comment; it prints what differs.
const char* const kCompareEntries = R"(
import sys, zipfile
old_path, new_path, replaced = sys.argv[1], sys.argv[2], sys.argv[3:]
old_bytes, new_bytes = open(old_path, "rb").read(), open(new_path, "rb").read()
old, new = zipfile.ZipFile(old_path), zipfile.ZipFile(new_path)
def span(data, info):
    start = info.header_offset
    names, extra = int.from_bytes(data[start + 26:start + 28], "little"), int.from_bytes(data[start + 28:start + 30], "little")
    end = start + 30 + names + extra + info.compress_size
    if info.flag_bits & 8:
        end += 16 if data[end:end + 4] == b"PK\x07\x08" else 12
    return data[start:end]
first = min([i.header_offset for i in old.infolist()] or [0])
if new_bytes[:first] != old_bytes[:first]:
    print("the bytes before the first entry differ")
if new.comment != old.comment:
    print("the comment differs")
fields = ("filename", "extra", "comment", "flag_bits", "date_time", "create_system", "create_version",
          "extract_version", "external_attr", "internal_attr", "CRC", "compress_size", "file_size", "compress_type")
after = {i.filename: i for i in new.infolist()}
for info in old.infolist():
    if info.filename in replaced:
        continue
    kept = after.get(info.filename)
    if kept is None:
        print("missing:", info.filename)
        continue
    for field in fields:
        if getattr(info, field) != getattr(kept, field):
            print(info.filename, field, getattr(info, field), "became", getattr(kept, field))
    if span(old_bytes, info) != span(new_bytes, kept):
        print(info.filename, "its local header, data or descriptor differ")
print("compared")
)";

// Archives that other tools make, for the update to keep as they are.
struct MadeArchive {
  const char* what;
  std::string script;  // run in the directory, with a.txt and b.bin there; makes x.zip
};

std::vector<MadeArchive> archivesOfOtherTools() {
  const std::string stub = "printf 'MZ a self-extracting stub\\n' > stub && ";
  return {
      {"zip", "zip -q x.zip a.txt b.bin"},
      {"zip through a pipe: data descriptors, sizes of 0 in the local headers", "zip -q - a.txt b.bin | cat > x.zip"},
      {"zip with ZIP64 fields", "zip -q -fz x.zip a.txt b.bin"},
      {"zip with a comment", "zip -q x.zip a.txt b.bin && echo 'the comment' | zip -q -z x.zip"},
      {"a self-extracting stub, offsets fixed by zip -A",
       stub + "zip -q y.zip a.txt b.bin && cat stub y.zip > x.zip && zip -q -A x.zip && rm y.zip stub"},
      {"a self-extracting stub, offsets not fixed",
       stub + "zip -q y.zip a.txt b.bin && cat stub y.zip > x.zip && rm y.zip stub"},
      {"bytes after the comment", "zip -q x.zip a.txt b.bin && printf 'stray bytes' >> x.zip"},
      {"Python's zipfile, stored and deflated, with a comment",
       "python3 -c \"import zipfile\nwith zipfile.ZipFile('x.zip', 'w') as z:\n"
       "    z.write('a.txt', compress_type=zipfile.ZIP_DEFLATED)\n    z.write('b.bin')\n"
       "    z.comment = b'made by Python'\""},
  };
}

// Every entry of an archive another tool made stays byte for byte as it was
// when a file is added to it or another entry is replaced; only the offsets
// move. Every common reader takes the result.
TEST_F(ZipUpdateTest, OtherToolsArchivesKeepEveryOtherEntryAsItWas) {
  for (const MadeArchive& made : archivesOfOtherTools()) {
    SCOPED_TRACE(made.what);
    for (const char* added : {"new.txt", "a.txt"}) {
      SCOPED_TRACE(added);
      for (const std::string& name : directoryNames()) std::filesystem::remove(dir / name);
      dir.write("a.txt", plainText(3000));
      dir.write("b.bin", randomBytes(2000, 9));
      auto shell = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) + " && " + made.script);
      ASSERT_EQ(shell.exitCode, 0) << shell.output;
      const std::string before = TempDir::read(dir / "x.zip");
      dir.write("old.zip", before);
      dir.write(added, plainText(5000) + "changed");

      Run run = update("x.zip", {added});
      ASSERT_TRUE(run.opened.ok()) << run.opened.detail;
      ASSERT_TRUE(run.committed.ok()) << run.added.detail << run.committed.detail;
      EXPECT_EQ(testing_support::readersRefusing(dir / "x.zip"), "");
      auto compared = testing_support::runShell("python3 -c " + testing_support::shellQuote(kCompareEntries) + " " +
                                                testing_support::shellQuote((dir / "old.zip").string()) + " " +
                                                testing_support::shellQuote((dir / "x.zip").string()) + " " + added);
      EXPECT_EQ(compared.output, "compared\n");
      std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "x.zip");
      std::set<std::string> names;
      for (const auto& entry : entries) names.insert(entry.name);
      std::set<std::string> expected = {"a.txt", "b.bin", added};
      EXPECT_EQ(names, expected);
      for (const auto& entry : entries) {
        if (entry.name == added) {
          EXPECT_EQ(entry.content, plainText(5000) + "changed");
        }
      }
    }
  }
}

}  // namespace

namespace {

// An archive that cannot be updated without loss, or whose update readers
// would misread, is refused with the real reason and left as it was; one
// whose trouble does not touch the file added is updated.
TEST_F(ZipUpdateTest, ArchivesThatCannotBeUpdatedSoundlyAreRefusedWithTheReason) {
  const std::string python = "python3 -W ignore -c \"import zipfile\nwith zipfile.ZipFile('x.zip', 'w') as z:\n";
  struct Case {
    const char* what;
    std::string script;  // makes x.zip from a.txt
    const char* added;
    std::string reason;  // empty: updated
  } cases[] = {
      {"a comment holding a fake end record",
       python + "    z.write('a.txt')\n    z.comment = b'PK\\\\x05\\\\x06' + bytes(18) + b' and more'\"", "new.txt",
       "its comment holds what readers take for its end record"},
      {"an end record in the bytes after the archive",
       "zip -q x.zip a.txt && printf 'PK\\005\\006' >> x.zip && head -c 18 /dev/zero >> x.zip", "new.txt",
       "the bytes after it hold what readers take for its end record"},
      {"text before the archive", "zip -q y.zip a.txt && (echo 'not a program'; cat y.zip) > x.zip && rm y.zip",
       "new.txt", "data before the archive that is not a self-extracting stub"},
      {"two entries of the name added", python + "    z.write('a.txt')\n    z.write('a.txt')\"", "a.txt",
       "the archive holds two entries named a.txt"},
      {"two entries of another name", python + "    z.write('a.txt')\n    z.write('a.txt')\"", "new.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) std::filesystem::remove(dir / name);
    dir.write("a.txt", plainText(3000));
    auto shell = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) + " && " + c.script);
    ASSERT_EQ(shell.exitCode, 0) << shell.output;
    const std::string before = TempDir::read(dir / "x.zip");
    dir.write(c.added, "the file added");
    Run run = update("x.zip", {c.added});
    if (c.reason.empty()) {
      EXPECT_TRUE(run.committed.ok()) << run.opened.detail << run.added.detail << run.committed.detail;
      EXPECT_EQ(readWithPython(dir / "x.zip").size(), 3u);
      continue;
    }
    const Outcome& refused = run.opened.ok() ? run.added : run.opened;
    EXPECT_EQ(refused.problem, Problem::Inconsistent) << refused.detail;
    EXPECT_EQ(refused.detail, c.reason);
    EXPECT_EQ(TempDir::read(dir / "x.zip"), before);
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"a.txt", c.added, "x.zip"}));
  }
}

}  // namespace

namespace {

struct stat statusOf(const std::filesystem::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info;
}

// A file that its archive already holds as it is (name, size, time,
// permissions and CRC) is not written again; when every file of an update is,
// the archive is not written at all. A file of the same size and time but
// other bytes is.
TEST_F(ZipUpdateTest, AFileHeldAsItIsIsNotWrittenAgain) {
  setModificationTime(dir.write("a.txt", plainText(4000)), fixedTime());
  setModificationTime(dir.write("b.txt", plainText(3000)), fixedTime());
  ASSERT_TRUE(update("x.zip", {"a.txt", "b.txt"}).committed.ok());
  const std::string first = TempDir::read(dir / "x.zip");
  const ino_t inode = statusOf(dir / "x.zip").st_ino;

  Run again = update("x.zip", {"a.txt", "b.txt"});
  ASSERT_TRUE(again.committed.ok()) << again.committed.detail;
  ASSERT_EQ(again.reports.size(), 2u);
  EXPECT_TRUE(again.reports[0].upToDate && again.reports[1].upToDate);
  EXPECT_EQ(TempDir::read(dir / "x.zip"), first);
  EXPECT_EQ(statusOf(dir / "x.zip").st_ino, inode) << "not even written again";

  // The same size and time, other bytes: written, the other entry kept.
  std::string changed = plainText(3000);
  changed[100] = '#';
  setModificationTime(dir.write("b.txt", changed), fixedTime());
  Run third = update("x.zip", {"a.txt", "b.txt"});
  ASSERT_TRUE(third.committed.ok()) << third.committed.detail;
  EXPECT_TRUE(third.reports[0].upToDate);
  EXPECT_FALSE(third.reports[1].upToDate);
  EXPECT_TRUE(third.reports[1].replaced);
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "x.zip");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].content, changed);
  EXPECT_EQ(TempDir::read(dir / "x.zip").substr(0, 200), first.substr(0, 200)) << "a.txt's entry as it was";

  // Another time, or other permissions: written.
  setModificationTime(dir / "a.txt", fixedTime() + 2);
  Run fourth = update("x.zip", {"a.txt"});
  EXPECT_FALSE(fourth.reports.at(0).upToDate);
  ASSERT_EQ(::chmod((dir / "a.txt").c_str(), 0600), 0);
  Run fifth = update("x.zip", {"a.txt"});
  EXPECT_FALSE(fifth.reports.at(0).upToDate);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"a.txt", "b.txt", "x.zip"}));
}

// A local header at 0xFFFFFFFF and beyond: a kept entry moved there (its
// archive had a stub of 4 GiB - 1 bytes put before it without its offsets
// fixed) gets its offset in a ZIP64 field, the new entry after it too. The
// stub is sparse: it takes no room on the disk, and its holes stay holes.
TEST_F(ZipUpdateTest, LocalHeadersAt0xFFFFFFFFGetZip64Offsets) {
  dir.write("a.txt", plainText(3000));
  auto made = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) + " && zip -q y.zip a.txt");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const std::string archive = TempDir::read(dir / "y.zip");
  {
    pc::UniqueFd stub(::open((dir / "x.zip").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_TRUE(stub);
    ASSERT_EQ(::pwrite(stub.get(), "MZ", 2, 0), 2);
    ASSERT_EQ(::pwrite(stub.get(), archive.data(), archive.size(), 0xFFFFFFFF), static_cast<ssize_t>(archive.size()));
  }
  std::filesystem::remove(dir / "y.zip");
  dir.write("new.txt", plainText(2000));
  Run run = update("x.zip", {"new.txt"});
  ASSERT_TRUE(run.opened.ok()) << run.opened.detail;
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  const char* offsets = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        where = hex(info.header_offset) if info.header_offset == 0xFFFFFFFF else info.header_offset > 0xFFFFFFFF
        print(info.filename, where, z.read(info) == open(info.filename, "rb").read())
)";
  auto listed = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) + " && python3 -c " +
                                          testing_support::shellQuote(offsets) + " x.zip");
  EXPECT_EQ(listed.output, "a.txt 0xffffffff True\nnew.txt True True\n");
  EXPECT_EQ(testing_support::readersRefusing(dir / "x.zip", false), "");
  EXPECT_LT(statusOf(dir / "x.zip").st_blocks, 1024) << "the stub's holes stay holes";
}

}  // namespace

namespace {

// Who may read an archive: an archive someone else planted becomes the
// runner's when its owner does not own the files going in; the group's bits
// go to an archive only when it is of the file's group. (Root alone can give
// files to other users here.)
TEST_F(ZipUpdateTest, AnArchiveIsNeverLeftReadableByWhoMayNotReadItsFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users and groups";
  const uid_t other = 65534;  // nobody
  const gid_t otherGroup = 65534;
  const mode_t previousMask = ::umask(022);
  struct Case {
    const char* what;
    bool planted;  // an existing archive of the other user's
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    uid_t archiveOwner;  // afterwards
    mode_t archiveMode;
  } cases[] = {
      {"planted by another user, a private file of root's", true, 0, 0, 0600, 0, 0600},
      {"planted by another user, the other user's own file", true, other, otherGroup, 0644, other, 0644},
      {"a new archive of a file of another group", false, 0, otherGroup, 0640, 0, 0600},
      {"a new archive of a file of the runner's group", false, 0, 0, 0640, 0, 0640},
      {"a new archive of a file of another group that all may read", false, 0, otherGroup, 0644, 0, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) std::filesystem::remove(dir / name);
    if (c.planted) {
      dir.write("other.txt", "the planter's file");
      ASSERT_TRUE(update("secret.zip", {"other.txt"}).committed.ok());
      ASSERT_EQ(::chown((dir / "secret.zip").c_str(), other, otherGroup), 0);
      ASSERT_EQ(::chmod((dir / "secret.zip").c_str(), 0644), 0);
    }
    const std::filesystem::path secret = dir.write("secret.txt", "secret");
    ASSERT_EQ(::chown(secret.c_str(), c.fileOwner, c.fileGroup), 0);
    ASSERT_EQ(::chmod(secret.c_str(), c.fileMode), 0);
    Run run = update("secret.zip", {"secret.txt"});
    ASSERT_TRUE(run.committed.ok()) << run.opened.detail << run.added.detail << run.committed.detail;
    struct stat archive = statusOf(dir / "secret.zip");
    EXPECT_EQ(archive.st_uid, c.archiveOwner);
    EXPECT_EQ(archive.st_mode & 07777, c.archiveMode);
    if (!c.planted) {
      EXPECT_EQ(archive.st_gid, ::getegid());
    }
  }
  ::umask(previousMask);
}

// Only a temporary file of this program's name form that no live run holds
// is removed: a file of the user's, of whatever name, stays.
TEST_F(ZipUpdateTest, OnlyTemporaryFilesOfOursAreEverRemoved) {
  dir.write("in.txt", plainText(100));
  const std::string ours = pc::temporaryNameFor("archive.zip", 0);
  dir.write(".archive.zip.partial", "the user's own file");
  dir.write("notes", "the user's notes");
  std::filesystem::create_hard_link(dir / "notes", dir / pc::temporaryNameFor("archive.zip", 1));
  dir.write(ours, "left by a killed run");
  Run run = update("archive.zip", {"in.txt"});
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  EXPECT_EQ(TempDir::read(dir / ".archive.zip.partial"), "the user's own file");
  EXPECT_EQ(TempDir::read(dir / pc::temporaryNameFor("archive.zip", 1)), "the user's notes")
      << "a file with another link is no temporary file of a run";
  EXPECT_FALSE(std::filesystem::exists(dir / ours));
  EXPECT_TRUE(pc::isTemporaryName(ours));
  for (const char* name : {".archive.zip.partial", "archive.zip", ".lx_orb-partial", ".x.lx_orb-partial-0"})
    EXPECT_FALSE(pc::isTemporaryName(name)) << name;
}

// Another program swaps a file in under the archive's name in the very gap
// before the new archive takes it: that file is never overwritten. An
// archive that replaces another is exchanged with it and exchanged back; a
// new one never replaces what appeared, and adds to it when it is another
// run's archive.
TEST_F(ZipUpdateTest, AFileSwappedInJustBeforeTheRenameIsNeverOverwritten) {
  struct Case {
    const char* what;
    bool existing;
    std::function<void()> swap;
    Problem problem;
  } cases[] = {
      {"a file put over the archive", true,
       [this] {
         dir.write(".intruder", "another program's file");
         std::filesystem::rename(dir / ".intruder", dir / "x.zip");
       },
       Problem::WriteFailed},
      {"a file put where a new archive goes", false, [this] { dir.write("x.zip", "another program's file"); },
       Problem::NotAnArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) std::filesystem::remove(dir / name);
    dir.write("in.txt", plainText(100));
    if (c.existing) {
      ASSERT_TRUE(update("x.zip", {"in.txt"}).committed.ok());
    }
    dir.write("in.txt", plainText(200));
    bool swapped = false;
    pc::zip::beforeArchiveTakesName = [&](int, const std::string& name) {
      if (name != "x.zip" || swapped) return;
      swapped = true;
      c.swap();
    };
    Run run = update("x.zip", {"in.txt"});
    pc::zip::beforeArchiveTakesName = nullptr;
    EXPECT_TRUE(swapped);
    EXPECT_EQ(run.committed.problem, c.problem) << run.committed.detail;
    EXPECT_EQ(TempDir::read(dir / "x.zip"), "another program's file");
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"in.txt", "x.zip"}));
  }

  // Another run's new archive appeared: this one adds to it.
  for (const std::string& name : directoryNames()) std::filesystem::remove(dir / name);
  dir.write("mine.txt", "this run's file");
  dir.write("theirs.txt", "the other run's file");
  bool otherRan = false;
  pc::zip::beforeArchiveTakesName = [&](int, const std::string&) {
    if (otherRan) return;
    otherRan = true;
    ASSERT_TRUE(update("x.zip", {"theirs.txt"}).committed.ok());
  };
  Run run = update("x.zip", {"mine.txt"});
  pc::zip::beforeArchiveTakesName = nullptr;
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "x.zip");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name + "=" + entries[0].content, "theirs.txt=the other run's file");
  EXPECT_EQ(entries[1].name + "=" + entries[1].content, "mine.txt=this run's file");
}

// Another run made the new archive meanwhile with the same file as it is:
// that file is up to date in it, and the archive the other run made stays as
// it made it; a file that differs from its entry there replaces it.
TEST_F(ZipUpdateTest, AFileAnotherRunArchivedMeanwhileIsUpToDateInItsArchive) {
  dir.write("same.txt", plainText(5000));
  bool otherRan = false;
  struct stat made {};
  std::string madeBytes;
  pc::zip::beforeArchiveTakesName = [&](int, const std::string&) {
    if (otherRan) return;
    otherRan = true;
    ASSERT_TRUE(update("x.zip", {"same.txt"}).committed.ok());
    ASSERT_EQ(::stat((dir / "x.zip").c_str(), &made), 0);
    madeBytes = TempDir::read(dir / "x.zip");
  };
  Run run = update("x.zip", {"same.txt"});
  pc::zip::beforeArchiveTakesName = nullptr;
  ASSERT_TRUE(otherRan);
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_TRUE(run.reports[0].upToDate);
  EXPECT_TRUE(run.reports[0].replaced);
  EXPECT_TRUE(run.reports[0].deflated);
  struct stat after {};
  ASSERT_EQ(::stat((dir / "x.zip").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, made.st_ino) << "the other run's archive, never written again";
  EXPECT_EQ(TempDir::read(dir / "x.zip"), madeBytes);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"same.txt", "x.zip"}));

  // The other run archived the file as it was before this run's turn.
  std::filesystem::remove(dir / "x.zip");
  otherRan = false;
  pc::zip::beforeArchiveTakesName = [&](int, const std::string&) {
    if (otherRan) return;
    otherRan = true;
    const std::string mine = TempDir::read(dir / "same.txt");
    dir.write("same.txt", "what the other run saw");
    ASSERT_TRUE(update("x.zip", {"same.txt"}).committed.ok());
    dir.write("same.txt", mine);
  };
  Run changed = update("x.zip", {"same.txt"});
  pc::zip::beforeArchiveTakesName = nullptr;
  ASSERT_TRUE(changed.committed.ok()) << changed.committed.detail;
  ASSERT_EQ(changed.reports.size(), 1u);
  EXPECT_FALSE(changed.reports[0].upToDate);
  EXPECT_TRUE(changed.reports[0].replaced);
  std::vector<testing_support::ZipEntry> entries = readWithPython(dir / "x.zip");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].content, plainText(5000));
}

// Two runs that make one new archive at the same moment: both files end up in it.
TEST_F(ZipUpdateTest, TwoRunsMakingOneNewArchiveBothGetTheirFileIn) {
  dir.write("a.txt", plainText(20000));
  dir.write("b.txt", plainText(30000));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(dir / "one.zip");
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = ::fork();
      ASSERT_GE(children[i], 0);
      if (children[i] == 0) {
        ::close(start[1]);
        char go;
        if (::read(start[0], &go, 1) != 0) ::_exit(90);
        Run run = update("one.zip", {i == 0 ? "a.txt" : "b.txt"}, {pc::zip::kChunkSize, 1});
        ::_exit(run.committed.ok() ? 0 : 1 + static_cast<int>(run.committed.problem));
      }
    }
    ::close(start[0]);
    ::close(start[1]);  // both start now
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::set<std::string> names;
    for (const auto& entry : readWithPython(dir / "one.zip")) names.insert(entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"a.txt", "b.txt", "one.zip"}));
  }
}

}  // namespace

namespace {

// An entry of exactly 4 GiB - 1 bytes whose sizes read 0xFFFFFFFF without a
// ZIP64 field (as some writers leave it; the end records are ZIP64 ones) is
// taken as it reads, and kept as it is when a file is added. Its data is
// zeros, held as a hole.
TEST_F(ZipUpdateTest, AnEntryOf4GiBLessOneWithoutAZip64FieldIsKept) {
  const char* make = R"(
import struct, sys, zlib
size, name = 0xFFFFFFFF, b"zeros.bin"
crc, block = 0, bytes(1 << 24)
left = size
while left:
    part = min(left, len(block))
    crc = zlib.crc32(block[:part] if part < len(block) else block, crc)
    left -= part
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 10, 0, 0, 0, 0x21, crc, size, size, len(name), 0) + name
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x031E, 10, 0, 0, 0, 0x21, crc, size, size, len(name), 0, 0, 0, 0,
                      0o100644 << 16, 0) + name
with open(sys.argv[1], "wb") as out:
    out.write(local)
    out.seek(len(local) + size)
    out.write(central)
    directory = len(local) + size
    record = directory + len(central)
    out.write(struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, 1, 1, len(central), directory))
    out.write(struct.pack("<IIQI", 0x07064b50, 0, record, 1))
    out.write(struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), 0xFFFFFFFF, 0))
)";
  auto made = testing_support::runShell("python3 -c " + testing_support::shellQuote(make) + " " +
                                        testing_support::shellQuote((dir / "big.zip").string()));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const std::string listedBefore =
      testing_support::runShell("unzip -v " + testing_support::shellQuote((dir / "big.zip").string())).output;
  dir.write("new.txt", plainText(2000));
  Run run = update("big.zip", {"new.txt"});
  ASSERT_TRUE(run.opened.ok()) << run.opened.detail;
  ASSERT_TRUE(run.committed.ok()) << run.committed.detail;
  const char* check = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    big, new = z.infolist()
    print(big.filename, big.file_size, big.header_offset, len(big.extra), new.filename, z.read(new) == open(sys.argv[2], "rb").read())
)";
  auto read = testing_support::runShell("python3 -c " + testing_support::shellQuote(check) + " " +
                                        testing_support::shellQuote((dir / "big.zip").string()) + " " +
                                        testing_support::shellQuote((dir / "new.txt").string()));
  EXPECT_EQ(read.output, "zeros.bin 4294967295 0 0 new.txt True\n");
  auto listed = testing_support::runShell("unzip -v " + testing_support::shellQuote((dir / "big.zip").string()));
  EXPECT_EQ(listed.exitCode, 0) << listed.output;
  const std::string bigLine = listedBefore.substr(listedBefore.find("4294967295"), 60);
  EXPECT_NE(listed.output.find(bigLine), std::string::npos) << "its record as it was\n"
                                                            << listedBefore << listed.output;
  EXPECT_LT(statusOf(dir / "big.zip").st_blocks, 1024) << "the data's hole stays a hole";
}

}  // namespace
