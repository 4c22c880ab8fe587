// Software-interrupt calls and the current drive and directory.
#include <gtest/gtest.h>

#include "biosutil.h"
#include "pc_fixture.h"

using namespace lxorb;

namespace {

class InterruptCallTest : public PcTest {};

TEST_F(InterruptCallTest, NumberOutsideTheRangeBecomesMinusOneAndNothingHappens) {
  for (int16_t number : {int16_t(-1), int16_t(256), int16_t(-300), int16_t(32767)}) {
    int16_t intNo = number;
    DosRegs in;
    in.ax = 0x1900;
    DosRegs out;
    out.ax = 0x1234;
    CallInterrupt(intNo, in, out);
    EXPECT_EQ(intNo, -1);
    EXPECT_EQ(out.ax, 0x1234);
    DosRegsX inX, outX;
    outX.es = 77;
    intNo = number;
    CallInterruptX(intNo, inX, outX);
    EXPECT_EQ(intNo, -1);
    EXPECT_EQ(outX.es, 77);
  }
}

TEST_F(InterruptCallTest, ServiceNotProvidedReturnsCarryAndAxOne) {
  for (int16_t number : {int16_t(0), int16_t(255), int16_t(0x21)}) {
    int16_t intNo = number;
    DosRegs regs;
    regs.ax = number == 0x21 ? static_cast<int16_t>(0xFF00) : 0;
    CallInterrupt(intNo, regs, regs);
    EXPECT_EQ(intNo, number);
    EXPECT_EQ(regs.flags & 1, 1);
    EXPECT_EQ(regs.ax, 1);
  }
}

TEST_F(InterruptCallTest, SegmentOfMinusOneKeepsTheProgramsSegment) {
  int16_t intNo = 0x21;
  DosRegsX regs;
  regs.ax = 0x1A00;
  regs.ds = -1;
  regs.dx = 0x0345;
  CallInterruptX(intNo, regs, regs);
  DosRegsX get;
  get.ax = 0x2F00;
  get.ds = -1;
  get.es = -1;
  CallInterruptX(intNo, get, get);
  EXPECT_EQ(static_cast<uint16_t>(get.es), machine->data().segment());
  EXPECT_EQ(get.bx, 0x0345);

  DosRegsX explicitSegment;
  explicitSegment.ax = 0x1A00;
  explicitSegment.ds = 0x2000;
  CallInterruptX(intNo, explicitSegment, explicitSegment);
  CallInterruptX(intNo, get, get);
  EXPECT_EQ(get.es, 0x2000);
}

class CurrentDriveTest : public PcTest {
 protected:
  void SetUp() override {
    start({{"DOS_DRIVE_A", driveA.path()}, {"DOS_DRIVE_B", driveB.path()}, {"DOS_DRIVE_E", "/nonexistent/dir"}});
  }
  testing_support::TempDir driveA, driveB;
};

TEST_F(CurrentDriveTest, CurrentDriveAndDirectory) {
  Text driveName;
  GetCurrentDrive(driveName);
  EXPECT_EQ(driveName, "C:");

  Text path;
  GetCurrentDirectory(path);
  EXPECT_EQ(path, "C:\\");
  machine->dos().current()->currentDirectory = "DOS\\BIN";
  path.clear();
  GetCurrentDirectory(path);
  EXPECT_EQ(path, "C:\\DOS\\BIN");

  machine->dos().drives.find('A')->currentDirectory = "UTIL";
  for (Text asked : {"a", "A", "a:\\whatever", "A:"}) {
    path = asked;
    GetCurrentDirectory(path);
    EXPECT_EQ(path, "A:\\UTIL") << asked;
  }
  for (Text asked : {"Q", "E", "1", ":"}) {
    path = asked;
    GetCurrentDirectory(path);
    EXPECT_EQ(path, "") << asked;
  }
}

TEST_F(CurrentDriveTest, SelectDriveReportsOneOnlyForALetterAlone) {
  int16_t ok = 7;
  Text driveName;
  SelectDrive("", ok);
  EXPECT_EQ(ok, 0);
  SelectDrive("a", ok);
  EXPECT_EQ(ok, 1);
  GetCurrentDrive(driveName);
  EXPECT_EQ(driveName, "A:");
  SelectDrive("B:", ok);  // selects B and reports 0
  EXPECT_EQ(ok, 0);
  GetCurrentDrive(driveName);
  EXPECT_EQ(driveName, "B:");
  SelectDrive("Q", ok);
  EXPECT_EQ(ok, 0);
  GetCurrentDrive(driveName);
  EXPECT_EQ(driveName, "B:");
  SelectDrive("E", ok);  // mapped to a missing directory: no drive
  EXPECT_EQ(ok, 0);
}

TEST_F(CurrentDriveTest, CheckDriveValidPutsTheFormerDriveBack) {
  for (auto [letter, expected] :
       std::vector<std::pair<Text, int16_t>>{{"A", 1}, {"b", 1}, {"C", 1}, {"D", 0}, {"E", 0}, {"Z", 1}, {"", 0}}) {
    int16_t ok = 9;
    CheckDriveValid(letter, ok);
    EXPECT_EQ(ok, expected) << letter;
    Text driveName;
    GetCurrentDrive(driveName);
    EXPECT_EQ(driveName, "C:");
  }
}

TEST_F(CurrentDriveTest, ListValidDrivesAppends) {
  Text letters;
  ListValidDrives(letters);
  EXPECT_EQ(letters, "ABCZ");
  letters = "X:";
  ListValidDrives(letters);
  EXPECT_EQ(letters, "X:ABCZ");
}

}  // namespace
