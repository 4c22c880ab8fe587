// The per-file run on the headless PC: the Esc poll, one key per row, the
// colours of its lines and the error stops of a command processor that
// cannot be started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <set>
#include <string>

#include "driver.h"
#include "pc_fixture.h"
#include "platform/dos/dos_exec.h"
#include "platform/host/unique_fd.h"

namespace {

const std::string kHead =
    "LX_ORB  -  puts each matching file into a ZIP archive of its own\n"
    "Each archive is named after its file and made beside it; Esc stops between two files.\n"
    "Processing specified directory\n";

std::string progress(const std::string& nameCell) { return "\nProcessing file " + nameCell + " (Hit ESC to abort) \n"; }

class ArchivingDriverTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    for (const char* name : {"A.TXT", "AZIP.TXT", "B.TXT", "C.TXT"}) drive.write(name, "some text\n");
  }

  std::string runWith(const std::string& keys, int exitCode = 0) {
    start({}, " *.TXT");
    headless->type(keys);
    EXPECT_EQ(runDriver(), exitCode);
    return headless->transcript();
  }

  std::set<std::string> archives() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path()))
      if (entry.path().extension() == ".ZIP") names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(ArchivingDriverTest, EscWaitingAtTheFirstRowStopsBeforeAnyFile) {
  EXPECT_EQ(runWith("\x1b", kStoppedByEsc), kHead + "\nUser Aborted Process\n\n 0 files processed\n");
  EXPECT_TRUE(archives().empty());
}

TEST_F(ArchivingDriverTest, EscBehindOtherKeysIsSeenOnlyWhenItsTurnComes) {
  // Row 1 reads "x" and is archived, row 2 reads "y" and is left out for its
  // name, row 3 reads Esc.
  EXPECT_EQ(runWith("xy\x1b", kStoppedByEsc), kHead + progress("A.TXT       ") + "  A.TXT  added, stored, 10 bytes\n" +
                                                  "\nUser Aborted Process\n\n 1 files processed\n");
  EXPECT_EQ(archives(), std::set<std::string>{"A.ZIP"});

  start({}, " *.TXT");
  headless->type(pc::Key{0, 0x3B});  // an extended key (F1) is no Esc
  headless->type(pc::Key{0, 0x01});
  EXPECT_EQ(runDriver(), 0) << "no Esc: the run went to its end";
  EXPECT_NE(headless->transcript().find(" 3 files processed\n"), std::string::npos) << headless->transcript();
}

// Esc while PKZIP waits for an archive that another program holds stops the
// wait, and the run with it.
TEST_F(ArchivingDriverTest, EscWhileTheArchiverWaitsForAnArchiveStopsTheRun) {
  runWith("");
  for (const char* archive : {"B.ZIP", "C.ZIP"}) std::filesystem::remove(drive / archive);
  const std::string before = testing_support::TempDir::read(drive / "A.ZIP");
  pc::UniqueFd held(::open((drive / "A.ZIP").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  drive.write("A.TXT", "changed\n");

  start({}, " *.TXT");
  headless->pause(3);  // typed once the run has waited a while
  headless->type("\x1b");
  EXPECT_EQ(runDriver(), kStoppedByEsc);
  EXPECT_EQ(headless->transcript(), kHead + progress("A.TXT       ") +
                                        "PKZIP: C:\\A.ZIP is in use by another program; waiting for it\n"
                                        "PKZIP: the wait for C:\\A.ZIP was stopped by Esc; nothing was changed\n"
                                        "\nUser Aborted Process\n\n 1 files processed\n");
  EXPECT_EQ(testing_support::TempDir::read(drive / "A.ZIP"), before);
  EXPECT_EQ(archives(), std::set<std::string>{"A.ZIP"}) << "no file after it was archived";
}

TEST_F(ArchivingDriverTest, ProgressAndCountLinesAreYellowTheArchiversLinesAreNot) {
  runWith("");
  std::vector<std::pair<std::string, uint8_t>> lines;
  for (const auto& segment : headless->segments())
    if (segment.text != "\n") lines.emplace_back(segment.text, segment.attribute);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], std::make_pair(std::string("Processing file A.TXT        (Hit ESC to abort) "), uint8_t{0x0E}));
  EXPECT_EQ(lines[4], std::make_pair(std::string("  A.TXT  added, stored, 10 bytes"), uint8_t{0x07}));
  EXPECT_EQ(lines.back(), std::make_pair(std::string(" 3 files processed"), uint8_t{0x0E}));
  EXPECT_EQ(machine->console().foreground(), 7);
  EXPECT_EQ(machine->console().background(), 0);
}

TEST_F(ArchivingDriverTest, ACommandProcessorThatCannotStartIsAnErrorStopOfItsKind) {
  struct Case {
    const char* comspec;
    bool nestedTooDeep;
    lxorb::StopKind kind;
  } cases[] = {
      {"Z:\\COMMAND.COM", true, lxorb::StopKind::OutOfMemory},  // DOS error 8
      {"C:\\MISSING.COM", false, lxorb::StopKind::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec);
    start({{"COMSPEC", c.comspec}}, " *.TXT");
    if (c.nestedTooDeep) machine->dos().programDepth = pc::kMaxProgramNesting;
    try {
      runDriver();
      ADD_FAILURE() << "no error stop";
    } catch (const lxorb::ErrorStop& stop) {
      EXPECT_EQ(stop.kind(), c.kind);
    }
    EXPECT_EQ(headless->transcript(), kHead + progress("A.TXT       ")) << "the file is not counted, no summary";
  }
  EXPECT_TRUE(archives().empty());
}

// However many entries match, every one is taken: beyond the 32,767 rows of
// the largest table, the rest come in a table of their own.
TEST_F(ArchivingDriverTest, EveryMatchingEntryIsTakenBeyondTheLargestTable) {
  // Beside the four of the fixture: empty files to fill the largest table,
  // and two files whose names come after its last row.
  for (int i = 0; i < 32'763; ++i) drive.write("E" + std::to_string(i) + ".TXT", "");
  drive.write("Y.TXT", "after the table, first\n");
  drive.write("Z.TXT", "after the table\n");
  start({}, " *.TXT");
  EXPECT_EQ(runDriver(), 0);
  const std::string transcript = headless->transcript();
  const std::string tail = transcript.substr(transcript.size() > 400 ? transcript.size() - 400 : 0);
  EXPECT_TRUE(transcript.ends_with(progress("Y.TXT       ") + "  Y.TXT  added, stored, 23 bytes\n" +
                                   progress("Z.TXT       ") +
                                   "  Z.TXT  added, stored, 16 bytes\n\n 5 files processed\n"))
      << tail;
  EXPECT_EQ(archives(), (std::set<std::string>{"A.ZIP", "B.ZIP", "C.ZIP", "Y.ZIP", "Z.ZIP"}));
}

}  // namespace
