// The argument split into the target: drive, directory and pattern, in every
// form the driver takes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "biosutil.h"
#include "driver.h"
#include "pc_fixture.h"
#include "temp_dir.h"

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

}  // namespace
