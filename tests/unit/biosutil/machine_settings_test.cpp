// Memory size, initial video mode, the verify switch and print screen.
#include <vector>

#include "biosutil.h"
#include "pc_fixture.h"

using namespace lxorb;

namespace {

class MachineSettingsTest : public PcTest {
 protected:
  void setEquipment(uint16_t word) {
    machine->memory().write16(pc::layout::kBiosDataSegment, pc::layout::kEquipmentWord, word);
  }
};

TEST_F(MachineSettingsTest, MemorySizeIsWhatTheBiosReports) {
  int16_t kilobytes = 0;
  GetMemorySize(kilobytes);
  EXPECT_EQ(kilobytes, 640);
  machine->memory().write16(pc::layout::kBiosDataSegment, pc::layout::kMemorySizeWord, 512);
  GetMemorySize(kilobytes);
  EXPECT_EQ(kilobytes, 512);
}

TEST_F(MachineSettingsTest, InitialVideoModeIsBitsFourAndFiveOfTheEquipmentWord) {
  int16_t mode = -1;
  GetInitialVideoMode(mode);
  EXPECT_EQ(mode, 2);  // 80 x 25 colour
  for (auto [word, expected] : std::vector<std::pair<uint16_t, int16_t>>{
           {0x0030, 3}, {0x0010, 1}, {0x0000, 0}, {0xFFCF, 0}, {0xFFFF, 3}, {0x0022, 2}}) {
    setEquipment(word);
    GetInitialVideoMode(mode);
    EXPECT_EQ(mode, expected) << std::hex << word;
  }
}

TEST_F(MachineSettingsTest, VerifyIsOnOnlyForOne) {
  int16_t state = -1;
  GetVerifyFlag(state);
  EXPECT_EQ(state, 0);
  for (auto [argument, expected] :
       std::vector<std::pair<int16_t, int16_t>>{{1, 1}, {2, 0}, {1, 1}, {-1, 0}, {1, 1}, {0, 0}, {0, 0}, {257, 0}}) {
    SetVerify(argument);
    GetVerifyFlag(state);
    EXPECT_EQ(state, expected) << argument;
  }
}

TEST_F(MachineSettingsTest, PrintScreenSendsTheScreenToLptOne) {
  testing_support::TempDir printer;
  std::string file = printer / "lpt1.txt";
  start({{"DOS_LPT1", file}});
  machine->console().print("Total: 3 files", true);
  PrintScreen();
  std::string printed = testing_support::TempDir::read(file);
  EXPECT_EQ(printed.substr(0, 15), "Total: 3 files\n");
  EXPECT_EQ(printed.size(), 15u + 24u);
}

}  // namespace
