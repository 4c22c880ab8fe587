// The driver's start: reading the argument, the banner and the usage path.
#include <gtest/gtest.h>

#include "biosutil.h"
#include "driver.h"
#include "pc_fixture.h"
#include "platform/common/error_stop.h"

using namespace lxorb;

namespace {

// Starts the driver on the headless PC with a given command tail and checks what it reads, prints
// and returns. start() sets the tail and comes before readArgument() or runDriver(); the
// transcript, the segments and the console colours are looked at afterwards.
class DriverStartTest : public PcTest {
 protected:
  std::string banner() const {
    return "LX_ORB  -  puts each matching file into a ZIP archive of its own\n"
           "Each archive is named after its file and made beside it; Esc stops between two files.\n";
  }
};

TEST_F(DriverStartTest, ReadsTheTailFromItsFirstNonBlankUpperCased) {
  // Leading blanks go, trailing ones stay, and a NUL ends the argument. The explicit length 6
  // keeps the bytes behind the NUL in the tail, so the cut to "AB" is really tested.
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
    // The yellow must not outlast the run: the console is back to grey on black.
    EXPECT_EQ(machine->console().foreground(), 7);
    EXPECT_EQ(machine->console().background(), 0);
  }
}

TEST_F(DriverStartTest, WithArgumentAnnouncesTheRun) {
  start({}, " *.txt");
  EXPECT_EQ(runDriver(), 0);
  // The 31 characters are the announcement with its line end; what follows is left unchecked.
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
  // Even the banner is absent, so the argument is rejected before the first output.
  EXPECT_EQ(headless->transcript(), "");
}

}  // namespace
