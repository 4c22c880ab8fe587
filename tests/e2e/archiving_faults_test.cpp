// Faults during the archiving run, on the built lx_orb: a disk that really
// fills up, a file that shrinks before its turn, a target directory that
// cannot be written, an archive name taken by a directory, too few file
// descriptors or too little memory, a start directory too deep for a path,
// an entry at the 4 GiB boundary, another run holding the archive, and
// every signal that ends a run (Ctrl-C, SIGTERM and a hang-up of a real
// terminal among them, kill -9 and fault signals sent by kill too) while an
// archive is written, a signal ignored from the start that must stay so, and
// a file made under a new archive's name while it is written. After each
// the host is checked: no existing file damaged, no temporary file left, the
// terminal given back, and a message or exit that says what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "archive_writing.h"
#include "host_snapshot.h"
#include "platform/host/unique_fd.h"
#include "program_run.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "tmux_pane.h"
#include "zip_readers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::plainText;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::randomBytes;
using testing_support::readWithPython;
using testing_support::shellQuote;
using testing_support::TempDir;

const std::string kLxOrb = LXORB_BINARY_DIR "/lx_orb";

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The environment of a run whose host makes no file without a name
// ("open": no O_TMPFILE) or cannot link one ("link": no /proc), by the
// syscall fault library; none but the sanitizers' settings for nullptr.
// `asanOptions` is added to those.
std::map<std::string, std::string> hostWithout(const char* refused, const std::string& asanOptions = "") {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::map<std::string, std::string> environment = {{"ASAN_OPTIONS", std::string(asan ? asan : "") + asanOptions}};
  if (!refused) return environment;
  environment["LXORB_NO_TMPFILE"] = refused;
  environment["LD_PRELOAD"] = LXORB_SYSCALL_FAULTS;
  // The sanitizer build: its runtime need not come first when a library is preloaded.
  environment["ASAN_OPTIONS"] += ":verify_asan_link_order=0";
  return environment;
}

class ArchivingFaultsTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::string& argument, ProgramOptions options = {}) {
    options.directory = dir.path();
    options.arguments = {argument};
    return testing_support::runLxOrb(options);
  }

  TempDir dir;
};

// A file system of 1 MiB of its own (tmpfs in a private mount namespace, which
// needs no privileges where user namespaces are allowed): the archives of two
// large files do not fit, that of a small one does.
TEST_F(ArchivingFaultsTest, ADiskThatFillsUpSpoilsNothingAndTheRunGoesOn) {
  dir.write("OLD.DAT", "small at first\n");
  ASSERT_EQ(run("OLD.DAT").exitCode, 0);
  const std::string oldArchive = TempDir::read(dir / "OLD.ZIP");
  dir.write("OLD.DAT", randomBytes(360 * 1024, 1));
  dir.write("NEW.DAT", randomBytes(360 * 1024, 2));
  dir.write("SMALL.DAT", "fits\n");

  TempDir mountPoint, results;
  const std::string script =
      "mount -t tmpfs -o size=1024k tmpfs \"$1\" || exit 97\n"
      "cp -a \"$2\"/. \"$1\"/ && cd \"$1\" || exit 98\n"
      "\"$4\" '*.DAT' > \"$3/output\" 2>&1\n"
      "echo \"exit=$?\" >> \"$3/output\"\n"
      "ls -A1 > \"$3/names\"\n"
      "cp -a *.ZIP \"$3\"/\n";
  auto shell = testing_support::runShell("unshare -rm sh -c " + shellQuote(script) + " sh " +
                                         shellQuote(mountPoint.path()) + " " + shellQuote(dir.path()) + " " +
                                         shellQuote(results.path()) + " " + shellQuote(kLxOrb));
  if (!fs::exists(results / "output")) GTEST_SKIP() << "no file system of our own can be made here: " << shell.output;

  const std::string output = TempDir::read(results / "output");
  EXPECT_TRUE(contains(
      output, "PKZIP: C:\\OLD.ZIP not written, the disk is full: No space left on device; nothing was changed"))
      << output;
  EXPECT_TRUE(contains(
      output, "PKZIP: C:\\NEW.ZIP not written, the disk is full: No space left on device; nothing was changed"))
      << output;
  EXPECT_TRUE(contains(
      output,
      "  SMALL.DAT  added, stored, 5 bytes\n\nlx_orb: 2 files could not be archived\n 3 files processed\nexit=1\n"))
      << output;
  EXPECT_EQ(TempDir::read(results / "names"), "NEW.DAT\nOLD.DAT\nOLD.ZIP\nSMALL.DAT\nSMALL.ZIP\n")
      << "no temporary file";
  EXPECT_EQ(TempDir::read(results / "OLD.ZIP"), oldArchive);
  auto small = readWithPython(results / "SMALL.ZIP");
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].content, "fits\n");
}

TEST_F(ArchivingFaultsTest, AFileThatShrinksBeforeItsTurnIsArchivedAsItIsThen) {
  dir.write("A.TXT", plainText(30'000'000));  // long enough to shrink the others meanwhile
  dir.write("B.TXT", plainText(5000));
  dir.write("C.TXT", plainText(5000));
  ProgramOptions options;
  options.onOutput = [this](const std::string& output, pid_t) {
    if (!contains(output, "Processing file A.TXT") || fs::file_size(dir / "C.TXT") == 0) return;
    dir.write("B.TXT", "shorter now\n");
    dir.write("C.TXT", "");
  };
  ProgramResult result = run("*.TXT", options);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "  B.TXT  added, stored, 12 bytes\n")) << result.output;
  EXPECT_TRUE(contains(result.output, "  C.TXT  added, stored, 0 bytes\n\n 3 files processed\n")) << result.output;
  for (const auto& [archive, content] : {std::pair{"B.ZIP", "shorter now\n"}, std::pair{"C.ZIP", ""}}) {
    auto entries = readWithPython(dir / archive);
    ASSERT_EQ(entries.size(), 1u) << archive;
    EXPECT_EQ(entries[0].content, content);
    EXPECT_TRUE(testing_support::unzipTests(dir / archive)) << archive;
  }
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"A.TXT", "A.ZIP", "B.TXT", "B.ZIP", "C.TXT", "C.ZIP"}));
}

TEST_F(ArchivingFaultsTest, AReadOnlyTargetDirectoryIsLeftAsItWas) {
  dir.write("SUB/A.TXT", "no archive can be made beside it\n");
  dir.write("SUB/B.TXT", "small at first\n");
  ASSERT_EQ(run("\\SUB\\B.TXT").exitCode, 0);
  dir.write("SUB/B.TXT", "changed, but its archive cannot be replaced\n");
  ASSERT_EQ(::chmod((dir / "SUB").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const auto before = testing_support::snapshot(dir.path());

  if (!testing_support::reachableByUnprivilegedUser(dir.path()))
    GTEST_SKIP() << "the unprivileged user cannot enter " << dir.path().parent_path()
                 << " (TMPDIR in a private directory)";
  ProgramOptions options;
  options.unprivileged = true;  // root would write there anyway
  ProgramResult result = run("\\SUB\\*.TXT", options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  const std::string why =
      " not written, no temporary file can be made in C:\\SUB\\: Permission denied; nothing was changed\n";
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\SUB\\A.ZIP" + why)) << result.output;
  EXPECT_TRUE(contains(result.output,
                       "PKZIP: C:\\SUB\\B.ZIP" + why + "\nlx_orb: 2 files could not be archived\n 2 files processed\n"))
      << result.output;
  EXPECT_EQ(testing_support::differences(before, testing_support::snapshot(dir.path())), "");
}

TEST_F(ArchivingFaultsTest, AnArchiveNameTakenByADirectoryIsLeftAlone) {
  dir.write("REPORT.TXT", "report\n");
  dir.write("REPORT.ZIP/inside.txt", "a directory, not an archive\n");
  dir.write("Holiday Photo.jpg", "a long host name\n");
  dir.write("Holiday Photo.zip/inside.txt", "the archive name it would get\n");
  dir.write("NOTES.TXT", "notes\n");
  const auto before = testing_support::snapshot(dir.path());

  ProgramResult result = run("*.*");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\HOLIDA~1.ZIP cannot be opened: not a regular file\n"))
      << result.output;
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\REPORT.ZIP cannot be opened: not a regular file\n")) << result.output;
  EXPECT_TRUE(contains(result.output, "  NOTES.TXT  added, stored, 6 bytes\n")) << result.output;
  EXPECT_TRUE(contains(result.output, "\nlx_orb: 2 files could not be archived\n 3 files processed\n"))
      << result.output;
  auto after = testing_support::snapshot(dir.path());
  ASSERT_TRUE(after.count("NOTES.ZIP"));
  after.erase("NOTES.ZIP");
  EXPECT_EQ(testing_support::differences(before, after), "");
}

// Runs a shell command in a directory reached one component at a time (made
// where missing), so that its path may be longer than the host takes in one
// piece; a shell's cd would need the whole path.
testing_support::CommandResult runIn(const std::vector<std::string>& components, const std::string& command) {
  const std::string script =
      "import os, subprocess, sys\n"
      "for c in sys.argv[2:]:\n"
      "    os.makedirs(c, exist_ok=True)\n"
      "    os.chdir(c)\n"
      "sys.exit(subprocess.run(['sh', '-c', sys.argv[1]]).returncode)\n";
  std::string line = "python3 -c " + shellQuote(script) + " " + shellQuote(command);
  for (const std::string& component : components) line += " " + shellQuote(component);
  return testing_support::runShell(line);
}

TEST_F(ArchivingFaultsTest, AStartDirectoryTooDeepForAPathIsDriveCAllTheSame) {
  std::vector<std::string> components = {dir.path().string()};
  for (int i = 0; i < 20; ++i) components.push_back(std::string(250, static_cast<char>('a' + i)));
  ASSERT_EQ(runIn(components, "echo deep > DEEP.TXT").exitCode, 0);

  auto run = runIn(components, shellQuote(kLxOrb) + " '*.TXT'; echo exit=$?");
  EXPECT_TRUE(contains(run.output, "  DEEP.TXT  added, stored, 5 bytes\n\n 1 files processed\nexit=0\n")) << run.output;
  auto unpacked = runIn(components, "unzip -p DEEP.ZIP && ls -A");
  EXPECT_EQ(unpacked.output, "deep\nDEEP.TXT\nDEEP.ZIP\n");
}

// Too few file descriptors: whatever cannot be opened is named with the
// reason; a directory is never taken for an empty one, in silence or with
// the exit code of a success.
TEST_F(ArchivingFaultsTest, ADirectoryThatCannotBeReadIsNamedWithTheReason) {
  dir.write("A.TXT", "a\n");
  bool directoryNamed = false;
  for (int limit = 4; limit <= 20; ++limit) {
    SCOPED_TRACE(limit);
    std::filesystem::remove(dir / "A.ZIP");
    auto run = testing_support::runShell("cd " + shellQuote(dir.path().string()) + " && ulimit -n " +
                                         std::to_string(limit) + " && exec " + shellQuote(kLxOrb) + " A.TXT");
    if (!contains(run.output, "LX_ORB  -")) continue;  // too few for the program to start at all
    directoryNamed |= contains(run.output, "lx_orb: C:\\ cannot be read: Too many open files\n");
    if (contains(run.output, " 0 files processed")) {
      EXPECT_TRUE(contains(run.output, "cannot be read: Too many open files"))
          << "a directory taken for empty: " << run.output;
      EXPECT_TRUE(contains(run.output, "lx_orb: the directory C:\\ could not be read\n")) << run.output;
      EXPECT_EQ(run.exitCode, 1) << "a directory that could not be read is no success: " << run.output;
    }
    if (contains(run.output, "  A.TXT  added")) {
      EXPECT_TRUE(testing_support::unzipTests(dir / "A.ZIP")) << run.output;
    } else {
      EXPECT_TRUE(contains(run.output, "Too many open files")) << run.output;
      EXPECT_FALSE(fs::exists(dir / "A.ZIP")) << run.output;
    }
    for (const std::string& name : namesIn(dir.path())) EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
  }
#if !defined(__SANITIZE_ADDRESS__)  // which needs more descriptors to start, and may not reach the scan
  EXPECT_TRUE(directoryNamed);
#endif
}

// Short of memory, a file that needs more than there is fails alone: a
// message, nothing written, and the run goes on. (Under AddressSanitizer the
// program cannot start with an address space limit.)
TEST_F(ArchivingFaultsTest, ShortOfMemoryOneFileFailsAloneAndTheRunGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  const std::string big = plainText(64 << 20);
  dir.write("BIG.DAT", big);
  dir.write("SMALL.TXT", "small\n");
  auto run = testing_support::runShell("cd " + shellQuote(dir.path().string()) + " && ulimit -v 200000 && " +
                                       shellQuote(kLxOrb) + " '*.*'; echo exit=$?");
  EXPECT_TRUE(contains(run.output, "  SMALL.TXT  added, stored, 6 bytes\n")) << run.output;
  if (contains(run.output, "  BIG.DAT  added")) {
    EXPECT_TRUE(contains(run.output, "\n 2 files processed\nexit=0\n")) << run.output;
    auto entries = readWithPython(dir / "BIG.ZIP");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].content == big);
  } else {
    EXPECT_TRUE(contains(run.output, "  BIG.DAT  not added: out of memory\n") ||
                contains(run.output, "PKZIP: C:\\BIG.ZIP not written, out of memory: "))
        << run.output;
    EXPECT_TRUE(contains(run.output, "\nlx_orb: 1 file could not be archived\n 2 files processed\nexit=1\n"))
        << run.output;
    EXPECT_FALSE(fs::exists(dir / "BIG.ZIP"));
  }
  EXPECT_EQ(readWithPython(dir / "SMALL.ZIP").at(0).content, "small\n");
  for (const std::string& name : namesIn(dir.path())) EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
}

// A file of 4 GiB less one byte: its size reads 0xFFFFFFFF, which readers
// take for "see the ZIP64 field", so the entry carries one. The file is
// sparse; Python reads it through with the CRC right, and every other reader
// lists it with its size.
TEST_F(ArchivingFaultsTest, AFileOf4GiBLessOneByteIsArchived) {
  dir.write("F.DAT", "small at first\n");
  ASSERT_EQ(run("F.DAT").exitCode, 0);
  ASSERT_EQ(::truncate((dir / "F.DAT").c_str(), 4294967295), 0);

  ProgramResult result = run("F.DAT");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "  F.DAT  replaced, deflated, 4294967295 -> ")) << result.output;
  const std::string check =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z:\n"
      "    print(z.testzip(), [i.file_size for i in z.infolist()])\n";
  auto read = testing_support::runShell("python3 -c " + shellQuote(check) + " " + shellQuote((dir / "F.ZIP").string()));
  EXPECT_EQ(read.output, "None [4294967295]\n");
  const std::string zipped = shellQuote((dir / "F.ZIP").string());
  for (const std::string& listing : {"unzip -v " + zipped, "7zz l " + zipped, "bsdtar -tvf " + zipped}) {
    auto listed = testing_support::runShell(listing);
    EXPECT_EQ(listed.exitCode, 0) << listing << "\n" << listed.output;
    EXPECT_TRUE(contains(listed.output, "4294967295")) << listing << "\n" << listed.output;
  }
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"F.DAT", "F.ZIP"}));
}

// The temporary file of an archive being written (another run's, or one a
// killed run left) is no file of the directory to DOS: no pattern matches it.
TEST_F(ArchivingFaultsTest, TemporaryArchivesAreNoMatches) {
  dir.write("REPORT.TXT", "the report\n");
  dir.write(".BIGFILE.PAR.lx_orb-partial", "another run's archive, half written");
  ProgramResult result = run("*.*");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "  REPORT.TXT  added, stored, 11 bytes\n\n 1 files processed\n"))
      << result.output;
  EXPECT_EQ(TempDir::read(dir / ".BIGFILE.PAR.lx_orb-partial"), "another run's archive, half written");
}

// Another run holds the archive: this one says so and waits; when the other
// has put its archive in place, this one adds to that.
TEST_F(ArchivingFaultsTest, ARunWaitsForAnotherThatHoldsTheArchive) {
  TempDir other;
  other.write("REPORT.TXT", "the other run's file\n");
  ProgramOptions elsewhere;
  elsewhere.directory = other.path();
  elsewhere.arguments = {"REPORT.TXT"};
  ASSERT_EQ(testing_support::runLxOrb(elsewhere).exitCode, 0);  // the archive the other run leaves
  dir.write("REPORT.TXT", "an older version\n");
  ASSERT_EQ(run("REPORT.TXT").exitCode, 0);
  dir.write("REPORT.DOC", "this run's file\n");

  pc::UniqueFd held(::open((dir / "REPORT.ZIP").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  ProgramOptions options;
  options.onOutput = [&](const std::string& output, pid_t) {
    if (!held || !contains(output, "PKZIP: C:\\REPORT.ZIP is in use by another program; waiting for it")) return;
    fs::copy_file(other / "REPORT.ZIP", dir / ".other.zip");
    fs::rename(dir / ".other.zip", dir / "REPORT.ZIP");
    held.reset();
  };
  ProgramResult result = run("REPORT.DOC", options);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_FALSE(held.valid()) << "the run did not wait: " << result.output;
  EXPECT_TRUE(contains(result.output, "  REPORT.DOC  added to REPORT.ZIP, stored, 16 bytes\n")) << result.output;
  auto entries = readWithPython(dir / "REPORT.ZIP");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name + "=" + entries[0].content, "REPORT.TXT=the other run's file\n");
  EXPECT_EQ(entries[1].name + "=" + entries[1].content, "REPORT.DOC=this run's file\n");
}

// A run ended while it writes the archive of a large file (streamed: a window
// of a second or so), in a directory of its own.
class EndedRunTest : public ArchivingFaultsTest {
 protected:
  void SetUp() override { dir.write("work/BIG.TXT", plainText(100'000'000)); }

  // Runs lx_orb in work/ and, once it writes its archive, does `act` to it.
  ProgramResult runAndAct(const std::function<void(pid_t)>& act, std::map<std::string, std::string> environment = {}) {
    ProgramOptions options;
    options.directory = dir / "work";
    options.arguments = {"BIG.TXT"};
    options.environment = std::move(environment);
    bool acted = false;
    options.onOutput = [&](const std::string& output, pid_t child) {
      if (acted || !contains(output, "Processing file BIG.TXT")) return;
      for (auto end = std::chrono::steady_clock::now() + 20s; !acted && std::chrono::steady_clock::now() < end;
           std::this_thread::sleep_for(1ms))
        if (testing_support::writesAnArchiveIn(child, dir / "work")) {
          act(child);
          acted = true;
        }
    };
    ProgramResult result = testing_support::runLxOrb(options);
    EXPECT_TRUE(acted) << "no archive was seen being written: " << result.output;
    return result;
  }
};

TEST_F(EndedRunTest, EverySignalThatEndsARunLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    int signal;
    bool moveTheDirectory;  // renamed while the archive is written
  } cases[] = {
      {"SIGUSR1", SIGUSR1, false},     {"SIGTRAP", SIGTRAP, false},   {"SIGALRM", SIGALRM, false},
      {"SIGVTALRM", SIGVTALRM, false}, {"SIGPROF", SIGPROF, false},   {"SIGPWR", SIGPWR, false},
      {"SIGSTKFLT", SIGSTKFLT, false}, {"SIGIO", SIGIO, false},       {"SIGXCPU", SIGXCPU, false},
      {"SIGRTMIN", SIGRTMIN, false},   {"SIGRTMAX", SIGRTMAX, false}, {"SIGTERM, the directory moved", SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramResult result = runAndAct([&](pid_t child) {
      if (c.moveTheDirectory) fs::rename(dir / "work", dir / "moved");
      ::kill(child, c.signal);
    });
    EXPECT_EQ(result.signal, c.signal) << result.output;
    if (c.moveTheDirectory) fs::rename(dir / "moved", dir / "work");
    EXPECT_EQ(namesIn(dir / "work"), std::set<std::string>{"BIG.TXT"}) << "no temporary file is left";
  }
}

// A fault signal sent by kill, not raised by the program's own code, ends
// the run as that signal does (a shell sees 128 + its number) and leaves
// nothing behind, whether the archive goes to a file without a name or to a
// named temporary file. The sanitizers' own handlers of these signals are
// off: they would report the signal and exit instead.
TEST_F(EndedRunTest, AFaultSignalSentByKillEndsTheRunWithItsStatus) {
  struct rlimit previousCoreLimit {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &previousCoreLimit), 0);
  struct rlimit noCore = {0, previousCoreLimit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);  // no core file in the directory
  const std::string noSanitizerHandlers = ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    for (const char* refused : {static_cast<const char*>(nullptr), "open"}) {
      SCOPED_TRACE(std::string(sigabbrev_np(signal)) + (refused ? ", a named temporary file" : ""));
      ProgramResult result =
          runAndAct([&](pid_t child) { ::kill(child, signal); }, hostWithout(refused, noSanitizerHandlers));
      EXPECT_EQ(result.signal, signal) << result.output;
      EXPECT_EQ(namesIn(dir / "work"), std::set<std::string>{"BIG.TXT"}) << "no temporary file is left";
    }
  }
  ::setrlimit(RLIMIT_CORE, &previousCoreLimit);
}

// Another program writes a file under the name of a new archive while that
// archive is being written (to a file without a name, or where the host
// makes or links none, to a named temporary file): the archive never
// replaces it, and the run says it was not written.
TEST_F(EndedRunTest, AFileMadeUnderANewArchivesNameMeanwhileIsLeftAsItIs) {
  const std::string theirs = "another program's file\n";
  for (const char* refused : {static_cast<const char*>(nullptr), "open", "link"}) {
    SCOPED_TRACE(refused ? std::string("no O_TMPFILE, refused: ") + refused : "a file without a name");
    fs::remove(dir / "work/BIG.ZIP");
    bool made = false;
    ProgramResult result = runAndAct(
        [&](pid_t) {
          pc::UniqueFd file(::open((dir / "work/BIG.ZIP").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
          made = file && ::write(file.get(), theirs.data(), theirs.size()) == static_cast<ssize_t>(theirs.size());
        },
        hostWithout(refused));
    ASSERT_TRUE(made) << "the archive had its name already: " << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Taken for another run's archive, the file is read: it is none.
    EXPECT_TRUE(contains(result.output,
                         "PKZIP: C:\\BIG.ZIP not written, no end of central directory record; nothing was changed\n"))
        << result.output;
    EXPECT_TRUE(contains(result.output, "\nlx_orb: 1 file could not be archived\n 1 files processed\n"))
        << result.output;
    EXPECT_EQ(TempDir::read(dir / "work/BIG.ZIP"), theirs);
    EXPECT_EQ(namesIn(dir / "work"), (std::set<std::string>{"BIG.TXT", "BIG.ZIP"})) << "no temporary file is left";
  }
}

// A file that shrinks while it is read: either its entry holds what was read
// and its line says that size, or nothing is written and the line says why.
TEST_F(EndedRunTest, AFileThatShrinksWhileItIsArchivedIsNeverReportedWithItsOldSize) {
  ProgramResult result = runAndAct([this](pid_t) { ASSERT_EQ(::truncate((dir / "work/BIG.TXT").c_str(), 1000), 0); });
  EXPECT_FALSE(contains(result.output, "100000000")) << result.output;
  if (contains(result.output, "  BIG.TXT  added")) {
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string sizes = "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).infolist()[0].file_size)";
    auto stored = testing_support::runShell("python3 -c " + shellQuote(sizes) + " " +
                                            shellQuote((dir / "work/BIG.ZIP").string()));
    ASSERT_EQ(stored.exitCode, 0) << stored.output;
    stored.output.pop_back();
    EXPECT_TRUE(contains(result.output, "  BIG.TXT  added, deflated, " + stored.output + " bytes\n")) << result.output;
    EXPECT_TRUE(testing_support::unzipTests(dir / "work/BIG.ZIP"));
  } else {
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(contains(result.output, "PKZIP: C:\\BIG.ZIP not written, ")) << result.output;
    EXPECT_EQ(namesIn(dir / "work"), std::set<std::string>{"BIG.TXT"});
  }
}

// The archive is written to a file without a name: even kill -9 leaves
// nothing behind, and the next run writes the archive.
TEST_F(EndedRunTest, AKilledRunLeavesNoTemporaryFile) {
  ProgramResult killed = runAndAct([](pid_t child) { ::kill(child, SIGKILL); });
  ASSERT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(namesIn(dir / "work"), std::set<std::string>{"BIG.TXT"});

  ProgramOptions options;
  options.directory = dir / "work";
  options.arguments = {"BIG.TXT"};
  ProgramResult next = testing_support::runLxOrb(options);
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_TRUE(contains(next.output, "  BIG.TXT  added, deflated")) << next.output;
  EXPECT_EQ(namesIn(dir / "work"), (std::set<std::string>{"BIG.TXT", "BIG.ZIP"}));
  EXPECT_TRUE(testing_support::unzipTests(dir / "work/BIG.ZIP"));
}

// lx_orb run from an interactive shell in tmux, as a user runs it, and ended
// while it writes the archive of a large file.
class InterruptedRunTest : public ArchivingFaultsTest {
 protected:
  void SetUp() override {
    if (!testing_support::TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir.write("BIG.TXT", plainText(100'000'000));  // deflated as it is written
  }

  // Starts the run (after `before` on its command line); true once its
  // archive is being written.
  bool startRun(testing_support::TmuxPane& pane, const std::string& before = "") {
    std::string last;
    if (!pane.waitForPrompt(last)) return false;
    // On one thread the archive takes a second or more to write, on all of
    // a large machine's a tenth: the window in which a test ends the run.
    pane.typeLine("export LX_ORB_THREADS=1");
    pane.typeLine("echo $$ > " + shellQuote((dir / ".shell").string()));
    pane.typeLine(before + shellQuote(kLxOrb) + " BIG.TXT");
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms)) {
      if (!TempDir::read(dir / ".shell").ends_with("\n")) continue;
      pid_t pid = program();
      if (pid > 0 && testing_support::writesAnArchiveIn(pid, dir.path())) return true;
    }
    return false;
  }

  // The lx_orb process: the child of the shell.
  pid_t program() const {
    std::string shell = TempDir::read(dir / ".shell");
    std::ifstream children("/proc/" + std::to_string(std::stoi(shell)) + "/task/" + std::to_string(std::stoi(shell)) +
                           "/children");
    pid_t pid = 0;
    children >> pid;
    return pid;
  }

  static bool ended(pid_t pid, std::chrono::seconds within = 20s) {
    for (auto end = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms))
      if (::kill(pid, 0) != 0) return true;
    return false;
  }

  // The host as before the run: the archive as it was (or none), nothing else.
  void expectNothingChanged(const std::set<std::string>& names, const std::string& archive) {
    std::set<std::string> left;
    for (const std::string& name : namesIn(dir.path()))
      if (name != ".shell" && name != ".status") left.insert(name);
    EXPECT_EQ(left, names) << "no temporary file is left";
    if (!archive.empty()) {
      EXPECT_EQ(TempDir::read(dir / "BIG.ZIP"), archive);
    }
  }

  // What the shell records after the run: its status, then the terminal's mode.
  std::string recorded(testing_support::TmuxPane& pane) const {
    const std::string file = shellQuote((dir / ".status").string());
    pane.typeLine("echo status=$? > " + file + "; stty -a >> " + file);
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
      std::string status = TempDir::read(dir / ".status");
      if (contains(status, "speed")) return status;
    }
    return TempDir::read(dir / ".status");
  }
};

TEST_F(InterruptedRunTest, CtrlCAndSigtermGiveTheTerminalBackAndLeaveNoTrace) {
  struct Case {
    const char* what;
    bool existingArchive;
    int signal;
  };
  for (const Case& c :
       {Case{"Ctrl-C typed, a new archive", false, SIGINT}, Case{"SIGTERM, an update", true, SIGTERM}}) {
    SCOPED_TRACE(c.what);
    std::string archive;
    if (c.existingArchive) {
      TempDir small;
      small.write("BIG.TXT", "small at first\n");
      ProgramOptions options;
      options.directory = small.path();
      options.arguments = {"BIG.TXT"};
      ASSERT_EQ(testing_support::runLxOrb(options).exitCode, 0);
      fs::copy_file(small / "BIG.ZIP", dir / "BIG.ZIP");
      archive = TempDir::read(dir / "BIG.ZIP");
    }
    testing_support::TmuxPane pane(dir.path(), 100, 30);
    ASSERT_TRUE(startRun(pane)) << pane.capture();
    pid_t pid = program();
    ASSERT_GT(pid, 0);
    if (c.signal == SIGINT)
      pane.sendKeys({"C-c"});
    else
      ::kill(pid, c.signal);
    ASSERT_TRUE(ended(pid));
    std::string status = recorded(pane);
    EXPECT_TRUE(contains(status, "status=" + std::to_string(128 + c.signal) + "\n")) << status;
    EXPECT_TRUE(contains(status, " icanon") && contains(status, " echo ") && !contains(status, "-icanon")) << status;
    expectNothingChanged(
        c.existingArchive ? std::set<std::string>{"BIG.TXT", "BIG.ZIP"} : std::set<std::string>{"BIG.TXT"}, archive);
    fs::remove(dir / ".status");
  }
}

TEST_F(InterruptedRunTest, AHangUpOfTheTerminalLeavesNoTrace) {
  TempDir small;
  small.write("BIG.TXT", "small at first\n");
  ProgramOptions options;
  options.directory = small.path();
  options.arguments = {"BIG.TXT"};
  ASSERT_EQ(testing_support::runLxOrb(options).exitCode, 0);
  fs::copy_file(small / "BIG.ZIP", dir / "BIG.ZIP");
  const std::string archive = TempDir::read(dir / "BIG.ZIP");

  testing_support::TmuxPane pane(dir.path(), 100, 30);
  ASSERT_TRUE(startRun(pane)) << pane.capture();
  pid_t pid = program();
  ASSERT_GT(pid, 0);
  pane.hangUp();  // the terminal goes away under the program
  ASSERT_TRUE(ended(pid));
  expectNothingChanged({"BIG.TXT", "BIG.ZIP"}, archive);
}

// A signal that the run was started with ignored (`trap ''` in the shell,
// nohup) stays ignored: sent while the archive is written, it changes
// nothing, and the run ends as it would have. Written to a named temporary
// file (no O_TMPFILE, by the syscall fault library), the archive is
// registered for removal from the start: a handler that ran would remove it.
TEST_F(InterruptedRunTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const std::string named = "LD_PRELOAD=" + shellQuote(LXORB_SYSCALL_FAULTS) +
                            " LXORB_NO_TMPFILE=open ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ";
  struct Case {
    const char* what;
    std::string before;  // on the command line
    int signal;
  } cases[] = {
      {"trap '' HUP", "trap '' HUP; ", SIGHUP},
      {"trap '' HUP, a named temporary file", "trap '' HUP; " + named, SIGHUP},
      {"nohup", "nohup ", SIGHUP},
      {"trap '' INT, a named temporary file", "trap '' INT; " + named, SIGINT},
      {"trap '' TERM, a named temporary file", "trap '' TERM; " + named, SIGTERM},
      {"trap '' PIPE, a named temporary file", "trap '' PIPE; " + named, SIGPIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "BIG.ZIP");
    fs::remove(dir / "nohup.out");
    testing_support::TmuxPane pane(dir.path(), 100, 30);
    ASSERT_TRUE(startRun(pane, c.before)) << pane.capture();
    pid_t pid = program();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    ASSERT_TRUE(ended(pid, 120s)) << pane.capture();
    std::string status = recorded(pane);
    EXPECT_TRUE(contains(status, "status=0\n")) << status << pane.capture();
    // nohup takes the terminal away from the run: its output goes to nohup.out.
    const bool nohup = c.before.starts_with("nohup");
    EXPECT_TRUE(contains(nohup ? TempDir::read(dir / "nohup.out") : pane.capture(), "  BIG.TXT  added, deflated"))
        << pane.capture();
    EXPECT_TRUE(testing_support::unzipTests(dir / "BIG.ZIP")) << "the archive is whole";
    expectNothingChanged(
        nohup ? std::set<std::string>{"BIG.TXT", "BIG.ZIP", "nohup.out"} : std::set<std::string>{"BIG.TXT", "BIG.ZIP"},
        "");
    fs::remove(dir / ".status");
  }
}

}  // namespace
