// The command line: reading the argument, splitting it into the target, the
// banner and the usage path.
#include <gtest/gtest.h>

#include "biosutil.h"
#include "driver.h"
#include "pc_fixture.h"
#include "platform/common/error_stop.h"

using namespace lxorb;

namespace {

struct SplitCase {
  std::string currentDirectory;  // below the root of the current drive
  char currentDrive;             // 'C' or 'D'
  std::string argument;          // as the driver reads it (capitals)
  std::string drivePart, dirPart, specPart;
};

// The argument in quotes: a name that ends in a backslash would swallow the separator
// of CMake's test list, and trailing blanks stay visible.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.currentDrive << ":\\" << c.currentDirectory << " + '" << c.argument << "'";
}

class SplitTest : public PcTest, public ::testing::WithParamInterface<SplitCase> {
 protected:
  testing_support::TempDir driveA, driveD;
};

TEST_P(SplitTest, SplitsIntoDriveDirectoryAndPattern) {
  const SplitCase& c = GetParam();
  start({{"DOS_DRIVE_A", driveA.path()}, {"DOS_DRIVE_D", driveD.path()}});
  machine->dos().drives.find('A')->currentDirectory = "WORK";
  machine->dos().currentDrive = c.currentDrive - 'A';
  machine->dos().current()->currentDirectory = c.currentDirectory;

  Text driveName, directory;
  GetCurrentDrive(driveName);
  GetCurrentDirectory(directory);
  Target target = splitArgument(c.argument, driveName, text::mid(directory, text::find(directory, "\\")));
  EXPECT_EQ(target.drivePart, c.drivePart);
  EXPECT_EQ(target.dirPart, c.dirPart);
  EXPECT_EQ(target.specPart, c.specPart);
  EXPECT_EQ(target.searchSpec, c.drivePart + c.dirPart + c.specPart);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SplitTest,
    ::testing::Values(SplitCase{"DOS", 'C', "*.TXT", "C:", "\\DOS\\", "*.TXT"},
                      SplitCase{"", 'C', "REPORT.DOC", "C:", "\\", "REPORT.DOC"},
                      SplitCase{"DOS", 'C', "A:\\UTIL\\*.COM", "A:", "\\UTIL\\", "*.COM"},
                      SplitCase{"", 'D', "\\*.BAT", "D:", "\\", "*.BAT"},
                      SplitCase{"DOS", 'C', "A:\\LETTERS\\MAY??.DOC", "A:", "\\LETTERS\\", "MAY??.DOC"},
                      SplitCase{"DOS\\BIN", 'C', "R*.TXT", "C:", "\\DOS\\BIN\\", "R*.TXT"},
                      SplitCase{"DOS", 'C', "\\DOCS\\", "C:", "\\DOCS\\", ""},
                      SplitCase{"DOS", 'C', "*.TXT  ", "C:", "\\DOS\\", "*.TXT  "},
                      SplitCase{"DOS", 'C', "X Y.TXT", "C:", "\\DOS\\", "X Y.TXT"},
                      // Forms beyond the table: relative directories, deeper paths, a drive without "\".
                      SplitCase{"DOS", 'C', "SUB\\*.TXT", "C:", "\\DOS\\SUB\\", "*.TXT"},
                      SplitCase{"", 'C', "SUB\\DEEP\\*.TXT", "C:", "\\SUB\\DEEP\\", "*.TXT"},
                      SplitCase{"DOS", 'C', "\\A\\B\\NAME", "C:", "\\A\\B\\", "NAME"},
                      SplitCase{"DOS", 'C', "A:*.TXT", "A:", "\\WORK\\", "*.TXT"},
                      SplitCase{"DOS", 'C', "A:SUB\\*.TXT", "A:", "\\WORK\\SUB\\", "*.TXT"},
                      SplitCase{"DOS", 'C', "D:*.TXT", "D:", "\\", "*.TXT"},
                      SplitCase{"DOS", 'C', "Q:*.TXT", "Q:", "\\", "*.TXT"},
                      // "/" separates as a backslash does; the target holds backslashes alone.
                      SplitCase{"DOS", 'C', "SUB/*.TXT", "C:", "\\DOS\\SUB\\", "*.TXT"},
                      SplitCase{"DOS", 'C', "/*.BAT", "C:", "\\", "*.BAT"},
                      SplitCase{"DOS", 'C', "/DOCS/", "C:", "\\DOCS\\", ""},
                      SplitCase{"DOS", 'C', "A:/UTIL/*.COM", "A:", "\\UTIL\\", "*.COM"},
                      SplitCase{"DOS", 'C', "/A\\B/NAME", "C:", "\\A\\B\\", "NAME"},
                      SplitCase{"DOS", 'C', "A:SUB/*.TXT", "A:", "\\WORK\\SUB\\", "*.TXT"}));

class DriverStartTest : public PcTest {
 protected:
  std::string banner() const {
    return "LX_ORB  -  puts each matching file into a ZIP archive of its own\n"
           "Each archive is named after its file and made beside it; Esc stops between two files.\n";
  }
};

TEST_F(DriverStartTest, ReadsTheTailFromItsFirstNonBlankUpperCased) {
  for (auto [tail, argument] : std::vector<std::pair<std::string, std::string>>{
           {" a:\\util\\*.com", "A:\\UTIL\\*.COM"},
           {"    *.txt  ", "*.TXT  "},
           {" r\xe9sum\x82.txt", "R\xe9SUM\x82.TXT"},  // only a to z change
           {std::string(" ab\0cd", 6), "AB"},
           {"", ""},
           {"     ", ""}}) {
    start({}, tail);
    EXPECT_EQ(readArgument(), argument) << "tail [" << tail << "]";
  }
}

TEST_F(DriverStartTest, WithoutArgumentPrintsBannerAndUsageInYellowAndEnds) {
  for (std::string tail : {"", "   "}) {
    start({}, tail);
    EXPECT_EQ(runDriver(), 0);
    EXPECT_EQ(headless->transcript(), banner() + "USAGE:  LX_ORB <Filename.ext> Wild Cards (*) ok\n");
    for (const auto& segment : headless->segments())
      if (segment.text != "\n") {
        EXPECT_EQ(segment.attribute, 14) << segment.text;
      }
    EXPECT_EQ(machine->console().foreground(), 7);
    EXPECT_EQ(machine->console().background(), 0);
  }
}

TEST_F(DriverStartTest, WithArgumentAnnouncesTheRun) {
  start({}, " *.txt");
  EXPECT_EQ(runDriver(), 0);
  EXPECT_EQ(headless->transcript().substr(0, banner().size() + 31), banner() + "Processing specified directory\n");
  EXPECT_EQ(machine->console().foreground(), 7);
}

TEST_F(DriverStartTest, ColonInFrontIsAnErrorStopBeforeAnythingIsPrinted) {
  start({}, " :\\X");
  try {
    runDriver();
    FAIL() << "no error stop";
  } catch (const lxorb::ErrorStop& stop) {
    EXPECT_EQ(stop.kind(), lxorb::StopKind::InvalidArgument);
  }
  EXPECT_EQ(headless->transcript(), "");
}

TEST(CommandTail, JoinsArgumentsAsDosPassesThem) {
  EXPECT_EQ(pc::commandTailFor({}), "");
  EXPECT_EQ(pc::commandTailFor({"*.TXT"}), " *.TXT");
  EXPECT_EQ(pc::commandTailFor({"A", "B C"}), " A B C");
}

TEST(CommandTail, LongerThanDosHoldsIsRefused) {
  testing_support::TempDir dir;
  pc::MachineConfig config;
  config.startDirectory = dir.path();
  config.commandTail = std::string(127, 'X');
  EXPECT_THROW(pc::AssembledMachine machine(std::move(config)), std::length_error);
}

}  // namespace
