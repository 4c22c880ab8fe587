// Faults during the archiving run, on the built lx_orb: a disk that really
// fills up, a file that shrinks before its turn, a target directory that
// cannot be written, an archive name taken by a directory, and Ctrl-C,
// SIGTERM and a hang-up of a real terminal while an archive is written. After
// each the host is checked: no existing file damaged, no temporary file left,
// the terminal given back, and a message or exit that says what happened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "host_snapshot.h"
#include "program_run.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "tmux_pane.h"
#include "zip_readers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::readWithPython;
using testing_support::shellQuote;
using testing_support::plainText;
using testing_support::randomBytes;
using testing_support::TempDir;

const std::string kLxOrb = LXORB_BINARY_DIR "/lx_orb";

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
  EXPECT_TRUE(contains(output, "PKZIP: C:\\OLD.ZIP not written, the disk is full: No space left on device; nothing was changed"))
      << output;
  EXPECT_TRUE(contains(output, "PKZIP: C:\\NEW.ZIP not written, the disk is full: No space left on device; nothing was changed"))
      << output;
  EXPECT_TRUE(contains(output, "  SMALL.DAT  added, stored, 5 bytes\n\n2 files could not be archived\n 3 files processed\nexit=1\n")) << output;
  EXPECT_EQ(TempDir::read(results / "names"), "NEW.DAT\nOLD.DAT\nOLD.ZIP\nSMALL.DAT\nSMALL.ZIP\n") << "no temporary file";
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
    GTEST_SKIP() << "the unprivileged user cannot enter " << dir.path().parent_path() << " (TMPDIR in a private directory)";
  ProgramOptions options;
  options.unprivileged = true;  // root would write there anyway
  ProgramResult result = run("\\SUB\\*.TXT", options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  const std::string why = " not written, Failure to create temporary file: Permission denied; nothing was changed\n";
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\SUB\\A.ZIP" + why)) << result.output;
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\SUB\\B.ZIP" + why + "\n2 files could not be archived\n 2 files processed\n")) << result.output;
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
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\HOLIDA~1.ZIP cannot be opened: not a regular file\n")) << result.output;
  EXPECT_TRUE(contains(result.output, "PKZIP: C:\\REPORT.ZIP cannot be opened: not a regular file\n")) << result.output;
  EXPECT_TRUE(contains(result.output, "  NOTES.TXT  added, stored, 6 bytes\n")) << result.output;
  EXPECT_TRUE(contains(result.output, "\n2 files could not be archived\n 3 files processed\n")) << result.output;
  auto after = testing_support::snapshot(dir.path());
  ASSERT_TRUE(after.count("NOTES.ZIP"));
  after.erase("NOTES.ZIP");
  EXPECT_EQ(testing_support::differences(before, after), "");
}

// lx_orb run from an interactive shell in tmux, as a user runs it, and ended
// while it writes the archive of a large file.
class InterruptedRunTest : public ArchivingFaultsTest {
 protected:
  void SetUp() override {
    if (!testing_support::TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir.write("BIG.TXT", plainText(100'000'000));  // streamed through libzip: a window of a second or so
  }

  // Starts the run; true once its temporary archive is being written.
  bool startRun(testing_support::TmuxPane& pane) {
    std::string last;
    if (!pane.waitForPrompt(last)) return false;
    pane.typeLine("echo $$ > " + shellQuote((dir / ".shell").string()));
    pane.typeLine(shellQuote(kLxOrb) + " BIG.TXT");
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms)) {
      for (const std::string& name : namesIn(dir.path()))
        if (name[0] == '.' && name != ".shell" && name != ".status") return true;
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

  static bool ended(pid_t pid) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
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
  for (const Case& c : {Case{"Ctrl-C typed, a new archive", false, SIGINT}, Case{"SIGTERM, an update", true, SIGTERM}}) {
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
    expectNothingChanged(c.existingArchive ? std::set<std::string>{"BIG.TXT", "BIG.ZIP"} : std::set<std::string>{"BIG.TXT"},
                         archive);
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

}  // namespace
