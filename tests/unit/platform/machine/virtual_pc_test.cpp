// The virtual PC as a program of the toolkit starts it: the configuration
// reaches DOS, the headless display takes the program's keys and gives its
// screen back, and the routines reach the PC that runs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "biosutil.h"
#include "scrnutil.h"
#include "temp_dir.h"
#include "virtual_pc.h"

namespace {

// Starts virtual PCs from a configuration, drives them through the toolkit's routines and checks
// the results on the headless screen. The routines take no PC as an argument: they act on the one
// started last, and when that one ends, on the one before it. The tests therefore rely on scope,
// and a PC must live as long as the calls meant for it.
lxorb::PcConfig headlessOn(const testing_support::TempDir& drive) {
  lxorb::PcConfig config;
  config.startDirectory = drive.path().string();
  return config;
}

TEST(VirtualPc, KeysTypedOnTheHeadlessDisplayReachTheRoutinesAndTheScreenReadsBack) {
  testing_support::TempDir drive;
  lxorb::VirtualPc virtualPc(headlessOn(drive));
  virtualPc.press(lxorb::key::kEsc);
  virtualPc.pressExtended(lxorb::key::kDown);
  virtualPc.type("yn");

  lxorb::Text answer;
  int16_t column = 0;
  lxorb::PromptKey(3, column, lxorb::colour::kYellow, lxorb::colour::kBlue, "Go on?", answer);
  EXPECT_EQ(answer, "y") << "Esc and Down are refused, in the order typed";
  // The prompt took the keys up to 'y' and left the 'n' queued; after it the queue is empty.
  EXPECT_EQ(lxorb::waitKey(), "n");
  EXPECT_EQ(lxorb::pollKey(), "");

  EXPECT_EQ(virtualPc.screenRow(3).substr(34, 10), "Go on? [y]");
  // Columns count from 1, so column 35 is the character at offset 34 in the row's text.
  EXPECT_EQ(virtualPc.attributeAt(3, 35), lxorb::ColourAttribute(lxorb::colour::kYellow, lxorb::colour::kBlue));
  lxorb::DrawBox(10, 1, 12, 3, lxorb::box::kDouble, lxorb::colour::kWhite, lxorb::colour::kBlack, "");
  const std::string screen = virtualPc.screenText();
  EXPECT_NE(screen.find("\n╔═╗ "), std::string::npos) << screen;
  size_t rows = 0;
  for (char c : screen) rows += c == '\n';
  EXPECT_EQ(rows, 25u);
}

TEST(VirtualPc, TheConfigurationIsWhatDosSees) {
  testing_support::TempDir driveC, driveD;
  driveC.write("NOTES.TXT", "notes");
  lxorb::PcConfig config = headlessOn(driveC);
  config.environment = {{"DOS_DRIVE_D", driveD.path().string()}};
  lxorb::VirtualPc virtualPc(std::move(config));

  lxorb::Text path, letters;
  lxorb::GetCurrentDirectory(path);
  EXPECT_EQ(path, "C:\\");
  int16_t found = 0;
  lxorb::CheckFileExists("C:\\NOTES.TXT", found);
  EXPECT_EQ(found, 1);
  lxorb::ListValidDrives(letters);
  // C comes from the start directory and D from the environment entry; Z is listed without being
  // configured here.
  EXPECT_EQ(letters, "CDZ");
}

TEST(VirtualPc, ArgumentsLongerThanDosPassesAreRefusedAndThePcBeforeRunsOn) {
  testing_support::TempDir outerDrive, innerDrive;
  outerDrive.write("OUTER.TXT", "");
  lxorb::VirtualPc outer(headlessOn(outerDrive));
  lxorb::PcConfig tooLong = headlessOn(innerDrive);
  tooLong.arguments = {std::string(126, 'x')};  // a blank before it makes 127
  EXPECT_THROW(lxorb::VirtualPc{std::move(tooLong)}, std::length_error);
  {
    lxorb::VirtualPc inner(headlessOn(innerDrive));
    // The variable starts with the opposite of the expected answer, so a routine that left it
    // untouched would fail the test.
    int16_t found = 1;
    lxorb::CheckFileExists("OUTER.TXT", found);
    EXPECT_EQ(found, 0) << "the routines reach the PC that runs";
  }
  int16_t found = 0;
  lxorb::CheckFileExists("OUTER.TXT", found);
  EXPECT_EQ(found, 1) << "and the one before once it ends";
}

}  // namespace
