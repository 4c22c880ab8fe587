// The archiving run in a real terminal: Esc, sent by tmux while files are
// being archived, stops the run between two files, and the terminal is in its
// normal mode afterwards; a large file shows its progress, which a pipe never
// gets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "program_run.h"
#include "temp_dir.h"
#include "test_texts.h"
#include "tmux_pane.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::TmuxPane;

// Forty files of about 3 MB each make the run long enough for Esc to arrive before the last one.
// The test asks for fewer than this number processed.
constexpr int kFiles = 40;

// Looks every 50 ms and gives up after 60 seconds, returning false, so a run that hangs fails the
// caller's ASSERT_TRUE instead of blocking the test. The steady clock keeps the limit right when
// the system time is changed.
bool waitForFile(const std::filesystem::path& path) {
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The search goes on one byte after each hit, so overlapping hits count as well: "aa" in "aaa"
// gives 2.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// run.sh: the run of lx_orb on the pattern, then its exit status and the
// terminal's mode into the file it returns, which appears when the run is over.
std::filesystem::path writeRunScript(const TempDir& dir, const std::string& pattern) {
  const std::string result = (dir / "result").string();
  // The pattern stands in single quotes so that lx_orb receives it unexpanded. `$?` is read right
  // after the run, before another command replaces it. The result is built under a .tmp name and
  // moved into place last, so that waitForFile cannot see it half written. The final sleep keeps
  // the pane alive for the captures.
  std::ofstream(dir / "run.sh") << "cd '" << dir.path().string() << "'\n"
                                << "'" LXORB_BINARY_DIR "/lx_orb' '" << pattern << "'\n"
                                << "echo \"exit=$?\" > '" << result << ".tmp'\n"
                                << "stty -a >> '" << result << ".tmp'\n"
                                << "mv '" << result << ".tmp' '" << result << "'\n"
                                << "exec sleep 60\n";
  return result;
}

TEST(ArchivingTerminalTest, EscStopsTheRunBetweenTwoFilesAndTheTerminalIsGivenBack) {
  if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string text;
  // The number makes every line different; lines are added until the text has at least 3,000,000
  // bytes.
  for (int line = 0; text.size() < 3'000'000; ++line) text += "line " + std::to_string(line) + " of a long file\n";
  for (int i = 1; i <= kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    dir.write(name, text);
  }
  const std::filesystem::path result = writeRunScript(dir, "*.TXT");
  // The pane is tall because the test later counts the "Processing file" lines in a capture, and
  // there may be one for nearly every file.
  TmuxPane pane({"sh", (dir / "run.sh").string()}, dir.path(), 100, 200);
  std::string shown;
  // Esc is sent once the first file is announced, which is why at least one file must be counted
  // below.
  ASSERT_TRUE(pane.waitForText("Processing file F001.TXT", shown)) << shown;
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForFile(result)) << pane.capture();

  shown = pane.capture();
  ASSERT_NE(shown.find("User Aborted Process"), std::string::npos) << shown;
  size_t done = count(shown, "Processing file ");
  EXPECT_GE(done, 1u);
  EXPECT_LT(done, static_cast<size_t>(kFiles)) << "stopped before the last file";
  // The number the program reports has to agree with the announcements counted on the screen.
  EXPECT_NE(shown.find("\nUser Aborted Process\n\n " + std::to_string(done) + " files processed\n"), std::string::npos)
      << shown;

  std::ifstream in(result);
  std::stringstream mode;
  mode << in.rdbuf();
  EXPECT_NE(mode.str().find("exit=3"), std::string::npos) << "stopped by Esc: " << mode.str();
  // stty writes a flag that is off with a minus before it, so the leading blank rules out
  // "-icanon". The blanks on both sides of echo also rule out longer flags such as "echoe".
  EXPECT_NE(mode.str().find(" icanon"), std::string::npos) << mode.str();
  EXPECT_NE(mode.str().find(" echo "), std::string::npos) << mode.str();
  EXPECT_EQ(mode.str().find("-icanon"), std::string::npos) << mode.str();
}

TEST(ArchivingTerminalTest, EscTypedDuringALargeFileStopsTheRunBeforeTheNextFile) {
  if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // 80 << 20 is 83,886,080 bytes, the figure expected in the result line below.
  dir.write("A.DAT", testing_support::randomBytes(80 << 20, 1));  // seconds of deflating that gains nothing
  dir.write("B.DAT", "second\n");
  dir.write("C.DAT", "third\n");
  const std::filesystem::path result = writeRunScript(dir, "*.DAT");
  TmuxPane pane({"sh", (dir / "run.sh").string()}, dir.path(), 100, 50);
  std::string shown;
  ASSERT_TRUE(pane.waitForText("Processing file A.DAT", shown)) << shown;
  pane.sendKeys({"Escape"});
  // Looked up right after the key was sent: if A.ZIP is already there, Esc may have come too late
  // to prove anything, and the test is skipped once the run is over.
  const bool duringTheFirstFile = !std::filesystem::exists(dir / "A.ZIP");
  ASSERT_TRUE(waitForFile(result)) << pane.capture();
  if (!duringTheFirstFile) GTEST_SKIP() << "A.DAT was archived before Esc could be typed";

  shown = pane.capture();
  // The file in work is finished and gets its result line; the stop comes after it, so one file is
  // counted as processed.
  EXPECT_NE(shown.find(" 83886080 bytes\n\nUser Aborted Process\n\n 1 files processed\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Processing file B.DAT"), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists(dir / "B.ZIP"));
}

// Esc while PKZIP waits for an archive that another program holds: the wait
// ends, and the run with it.
TEST(ArchivingTerminalTest, EscStopsTheWaitForAnArchiveInUse) {
  if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("REPORT.TXT", "report\n");
  dir.write("REPORT.ZIP", "");
  const std::filesystem::path result = writeRunScript(dir, "*.TXT");
  // The archive is held by another program (this one) while the run waits.
  const int held = ::open((dir / "REPORT.ZIP").c_str(), O_RDONLY | O_CLOEXEC);
  // A failed open gives -1, on which flock fails too, so this one check covers both. O_CLOEXEC
  // keeps the programs started next from inheriting the descriptor, and the lock with it.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  TmuxPane pane({"sh", (dir / "run.sh").string()}, dir.path(), 100, 30);
  std::string shown;
  ASSERT_TRUE(pane.waitForText("waiting for it", shown)) << shown;
  pane.sendKeys({"Escape"});
  ASSERT_TRUE(waitForFile(result)) << pane.capture();
  shown = pane.capture();
  EXPECT_NE(shown.find("PKZIP: the wait for C:\\REPORT.ZIP was stopped by Esc; nothing was changed\n\nUser Aborted "
                       "Process\n\n 1 files processed\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(TempDir::read(result).find("exit=3"), std::string::npos) << TempDir::read(result);
  // The archive was empty before the run and must still be, as the message promises.
  EXPECT_EQ(TempDir::read(dir / "REPORT.ZIP"), "");
  ::close(held);
}

// A large file, deflated on one thread so that it takes a while.
void writeLargeFile(const TempDir& dir) { dir.write("LARGE.TXT", testing_support::plainText(48'000'000)); }

// True when a row begins with the file's name, indented as in a result line, and has a percent
// sign. The finished result line has none, which lets the same test show later that the progress
// is gone.
bool showsProgress(const std::string& captured) {
  std::istringstream rows(captured);
  for (std::string row; std::getline(rows, row);)
    if (row.rfind("  LARGE.TXT  ", 0) == 0 && row.find('%') != std::string::npos) return true;
  return false;
}

TEST(ArchivingTerminalTest, ALargeFileShowsItsProgressUntilItsResultLineTakesItsPlace) {
  if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  writeLargeFile(dir);
  const std::string result = (dir / "result").string();
  // This result file is written directly, without a rename, because the test waits for its
  // existence and does not read it.
  std::ofstream(dir / "run.sh") << "cd '" << dir.path().string() << "'\n"
                                << "LX_ORB_THREADS=1 '" LXORB_BINARY_DIR "/lx_orb' LARGE.TXT\n"
                                << "echo \"exit=$?\" > '" << result << "'\n"
                                << "exec sleep 60\n";
  TmuxPane pane({"sh", (dir / "run.sh").string()}, dir.path(), 100, 40);
  std::string shown;
  EXPECT_TRUE(pane.waitFor(showsProgress, shown, 60s)) << shown;
  ASSERT_TRUE(waitForFile(result)) << pane.capture();

  shown = pane.capture();
  EXPECT_FALSE(showsProgress(shown)) << shown;
  // The result line must follow the announcement directly, with no progress row left between them.
  // The capture lacks the blank that ends the announcement in the pipe test below.
  EXPECT_NE(shown.find("Processing file LARGE.TXT    (Hit ESC to abort)\n  LARGE.TXT  added, deflated, 48000000 -> "),
            std::string::npos)
      << shown;
}

TEST(ArchivingTerminalTest, APipeGetsNoProgress) {
  TempDir dir;
  writeLargeFile(dir);
  testing_support::ProgramOptions options;
  options.directory = dir.path();
  options.arguments = {"LARGE.TXT"};
  options.environment["LX_ORB_THREADS"] = "1";
  testing_support::ProgramResult run = testing_support::runLxOrb(options);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // A carriage return or a percent sign would be a trace of the progress row.
  EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('%'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(Hit ESC to abort) \n  LARGE.TXT  added, deflated, 48000000 -> "), std::string::npos)
      << run.output;
}

}  // namespace
