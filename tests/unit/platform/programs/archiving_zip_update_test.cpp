// The archive update on host directories, checked with Python's zipfile and
// Info-ZIP's unzip.
#include "platform/programs/zip_update.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <set>

#include "temp_dir.h"
#include "test_texts.h"
#include "zip_readers.h"

namespace {

using pc::zip::ArchiveUpdate;
using pc::zip::EntryReport;
using pc::zip::Outcome;
using pc::zip::Problem;
using testing_support::readWithPython;
using testing_support::plainText;
using testing_support::randomBytes;
using testing_support::TempDir;

// 2021-03-04 05:06:08 local time.
time_t fixedTime() {
  std::tm t{};
  t.tm_year = 121;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 8;
  t.tm_isdst = -1;
  return std::mktime(&t);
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
    pc::UniqueFd directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    run.opened = update.open(directory.get(), archive);
    if (!run.opened.ok()) return run;
    for (const std::string& name : names) {
      pc::UniqueFd file;
      struct stat info;
      run.added = pc::zip::openRegularFile(directory.get(), name, file, info);
      if (!run.added.ok()) return run;
      EntryReport report;
      run.added = update.add(file.get(), info, name, report);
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
      EXPECT_EQ(entries[i].compressedSize, run.reports[i].storedSize) << "libzip copies the deflated data as it is";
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
  auto made = testing_support::runShell("cd " + testing_support::shellQuote(dir.path()) + " && zip -q old.zip REPORT.TXT other.txt");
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bad.zip", c.bytes);
    Run run = update("bad.zip", {"in.txt"});
    EXPECT_FALSE(run.opened.ok());
    EXPECT_TRUE(c.problems.count(run.opened.problem)) << static_cast<int>(run.opened.problem) << " " << run.opened.detail;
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
      {"locked.zip", Problem::ReadOnly},     // DOS shows it read-only
      {"link.zip", Problem::CannotOpen},     // a symbolic link is not followed
      {"folder.zip", Problem::CannotOpen},   // not a file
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
  pc::UniqueFd directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  ArchiveUpdate update;
  ASSERT_TRUE(update.open(directory.get(), "new.zip").ok());
  EXPECT_TRUE(update.isNew());
  pc::UniqueFd file;
  struct stat info;
  ASSERT_TRUE(pc::zip::openRegularFile(directory.get(), "in.txt", file, info).ok());
  EntryReport report;
  ASSERT_TRUE(update.add(file.get(), info, "in.txt", report).ok());
  dir.write("new.zip", "somebody else's file");

  Outcome committed = update.commit();
  EXPECT_EQ(committed.problem, Problem::WriteFailed);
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
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Problem::DiskFull));
    EXPECT_EQ(TempDir::read(dir / "archive.zip"), before);
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"archive.zip", "big.bin", "small.txt"}));
  }
}

}  // namespace

namespace {

// Chunks of 1 KiB stand for the real 1 MiB ones, so each edge takes a few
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
                                      " && zip -q -9 old.zip report.txt").exitCode, 0);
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
  testing_support::CommandResult listing = testing_support::runShell("unzip -v " + testing_support::shellQuote((dir / "old.zip").string()));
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
  testing_support::CommandResult python = testing_support::runShell(
      "python3 -c " + testing_support::shellQuote(check) + " " + testing_support::shellQuote((dir / "huge.zip").string()) +
      " " + testing_support::shellQuote((dir / "tail.txt").string()));
  const std::string size = std::to_string(k4GiB + tail.size());
  EXPECT_EQ(python.output, size + " 8 " + size + " True\n");
  testing_support::CommandResult listing =
      testing_support::runShell("unzip -v " + testing_support::shellQuote((dir / "huge.zip").string()));
  EXPECT_EQ(listing.exitCode, 0) << listing.output;
  EXPECT_NE(listing.output.find(size + "  Defl:N"), std::string::npos) << listing.output;
}

}  // namespace
