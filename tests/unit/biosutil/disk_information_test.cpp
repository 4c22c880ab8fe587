// Disk and system information: the routines decode what DOS and the BIOS put
// in the registers. Services replaced by a test answer with the registers of
// the case; the others are the virtual PC's own.
#include <sys/statvfs.h>

#include <limits>
#include <vector>

#include "biosutil.h"
#include "pc_fixture.h"

using namespace lxorb;

namespace {

class DiskInformationTest : public PcTest {
 protected:
  void pokeMediaByte(char letter, uint8_t value) {
    machine->memory().write8(pc::layout::kDosTablesSegment, static_cast<uint16_t>(letter - 'A'), value);
  }
  // INT 21h 36h answers with these registers and records the drive it was asked for.
  void answerFreeSpace(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    machine->interrupts().provide(0x21, 0x36, [=, this](pc::Registers& r) {
      askedDrive = r.dl();
      r.ax = ax;
      r.bx = bx;
      r.cx = cx;
      r.dx = dx;
    });
  }
  int askedDrive = -1;
};

TEST_F(DiskInformationTest, MediaTypeLooksTheDrivesByteUpInTheTable) {
  struct Case {
    uint8_t mediaByte;
    int16_t code;
    Text text;
  };
  for (const Case& c : std::vector<Case>{{0xF0, 0, "3.5 inch DS/HD, or Other."},
                                         {0xF8, 1, "Fixed Disk Drive."},
                                         {0xF9, 2, "5.25 inch DS/HD, or 3.5 inch DS/DD."},
                                         {0xFC, 3, "5.25 inch SS/DD."},
                                         {0xFD, 4, "5.25 inch DS/DD."},
                                         {0xFE, 5, "5.25 inch SS/DD, 8 Sector."},
                                         {0xFF, 6, "5.25 inch DS/DD, 8 Sector."}}) {
    pokeMediaByte('C', c.mediaByte);
    Text driveName = "C:\\WORK", text = "before";
    int16_t code = -1;
    GetMediaType(driveName, text, code);
    EXPECT_EQ(code, c.code) << int(c.mediaByte);
    EXPECT_EQ(text, c.text) << int(c.mediaByte);
    EXPECT_EQ(driveName, "C:\\WORK");
  }
  for (uint8_t unknown : {uint8_t(0xFA), uint8_t(0xFB), uint8_t(0x00), uint8_t(0xF7)}) {
    pokeMediaByte('C', unknown);
    Text driveName = "c", text = "caller's";
    int16_t code = 42;
    GetMediaType(driveName, text, code);
    EXPECT_EQ(code, 42) << int(unknown);
    EXPECT_EQ(text, "caller's") << int(unknown);
  }
}

TEST_F(DiskInformationTest, MediaTypeCompletesAnEmptyDriveAndReadsLowerCase) {
  testing_support::TempDir floppy;
  start({{"DOS_DRIVE_A", floppy.path()}});
  Text driveName, text;
  int16_t code = -1;
  GetMediaType(driveName, text, code);
  EXPECT_EQ(driveName, "C:");
  EXPECT_EQ(text, "Fixed Disk Drive.");
  EXPECT_EQ(code, 1);

  pokeMediaByte('A', 0xF0);
  driveName = "a:";
  GetMediaType(driveName, text, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(driveName, "a:");
}

TEST_F(DiskInformationTest, MediaTypeOfADriveThatIsNotThereKeepsTheCallersValues) {
  // Even where DS:BX, left as the call had it, reaches a byte of the table.
  machine->memory().write8(0, 0, 0xF8);
  for (Text asked : {"Q", "d:", "1", "\\"}) {
    Text driveName = asked, text = "unknown";
    int16_t code = -1;
    GetMediaType(driveName, text, code);
    EXPECT_EQ(code, -1) << asked;
    EXPECT_EQ(text, "unknown") << asked;
  }
}

TEST_F(DiskInformationTest, DosVersionIsMajorDotMinorWithoutPadding) {
  struct Case {
    uint8_t major, minor;
    Text text;
  };
  for (const Case& c : std::vector<Case>{
           {3, 30, "3.30"}, {4, 0, "4.0"}, {5, 0, "5.0"}, {3, 5, "3.5"}, {6, 22, "6.22"}, {10, 255, "10.255"}}) {
    machine->interrupts().provide(0x21, 0x30, [c](pc::Registers& r) {
      r.setAl(c.major);
      r.setAh(c.minor);
    });
    Text version = "old";
    GetDosVersion(version);
    EXPECT_EQ(version, c.text);
  }
  start();
  Text version;
  GetDosVersion(version);
  EXPECT_EQ(version, "5.0");
}

TEST_F(DiskInformationTest, ClusterInfoHandsBackTheRegistersAndSpaceMultipliesThem) {
  answerFreeSpace(4, 10000, 512, 40000);
  Text driveName = "d:";
  int16_t total = 0, sectors = 0, bytes = 0, free = 0;
  GetDiskClusterInfo(driveName, total, sectors, bytes, free);
  EXPECT_EQ(askedDrive, 4);
  EXPECT_EQ(total, 40000 - 65536);  // 16-bit values as they stand
  EXPECT_EQ(sectors, 4);
  EXPECT_EQ(bytes, 512);
  EXPECT_EQ(free, 10000);

  driveName.clear();
  int32_t totalBytes = 0, freeBytes = 0, usedBytes = 0;
  GetDiskSpace(driveName, totalBytes, freeBytes, usedBytes);
  EXPECT_EQ(driveName, "C:");
  EXPECT_EQ(askedDrive, 3);
  EXPECT_EQ(totalBytes, 81'920'000);
  EXPECT_EQ(freeBytes, 20'480'000);
  EXPECT_EQ(usedBytes, 61'440'000);
}

TEST_F(DiskInformationTest, DiskSpaceNeverWrapsAndMarksAMissingDrive) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  struct Case {
    uint16_t ax, bx, cx, dx;
    int32_t total, free, used;
  };
  for (const Case& c : std::vector<Case>{
           {64, 65535, 512, 65535, 2'147'450'880, 2'147'450'880, 0},  // the largest a classic DOS gives
           {128, 0, 512, 32768, kMost, 0, kMost},                     // exactly 2 GiB
           {128, 16384, 512, 65535, kMost, 1'073'741'824, kMost},
           {128, 40000, 512, 65535, kMost, kMost, 1'673'461'760},  // both above 2 GiB, used exact
           {32768, 65535, 65535, 65535, kMost, kMost, 0},
           {0xFFFF, 1, 512, 100, -1, -1, -1},  // DOS's sign for a drive that is not there
       }) {
    answerFreeSpace(c.ax, c.bx, c.cx, c.dx);
    Text driveName = "C";
    int32_t total = 7, free = 7, used = 7;
    GetDiskSpace(driveName, total, free, used);
    EXPECT_EQ(total, c.total) << c.ax << " " << c.dx;
    EXPECT_EQ(free, c.free) << c.ax << " " << c.bx;
    EXPECT_EQ(used, c.used) << c.ax << " " << c.dx;
  }
}

TEST_F(DiskInformationTest, DiskSpaceOfTheRealDrives) {
  Text driveName = "Q:";
  int32_t total = 0, free = 0, used = 0;
  GetDiskSpace(driveName, total, free, used);
  EXPECT_EQ(total, -1);
  EXPECT_EQ(free, -1);
  EXPECT_EQ(used, -1);

  struct statvfs host {};
  driveName = "c";
  GetDiskSpace(driveName, total, free, used);
  ASSERT_EQ(::statvfs(drive.path().c_str(), &host), 0);
  int64_t hostTotal = static_cast<int64_t>(host.f_blocks) * static_cast<int64_t>(host.f_frsize);
  int64_t expected = std::min<int64_t>(hostTotal, 2'147'450'880);
  EXPECT_LE(total, expected);
  EXPECT_GT(int64_t{total} + 64 * 512, expected);
  EXPECT_GE(free, 0);
  EXPECT_LE(free, total);
  EXPECT_EQ(used, total - free);
}

TEST_F(DiskInformationTest, EquipmentFieldsEachReadFromTheirBits) {
  struct Case {
    uint16_t word;
    int16_t printers, serial, game, coprocessor, diskettes;
  };
  for (const Case& c : std::vector<Case>{{0x0000, 0, 0, 0, 0, 0},
                                         {0x0001, 0, 0, 0, 0, 1},
                                         {0x0041, 0, 0, 0, 0, 2},
                                         {0x00C1, 0, 0, 0, 0, 4},
                                         {0x00C0, 0, 0, 0, 0, 0},  // bit 0 clear: none, whatever bits 7-6 hold
                                         {0x0002, 0, 0, 0, 1, 0},
                                         {0x0200, 0, 1, 0, 0, 0},
                                         {0x0600, 0, 3, 0, 0, 0},
                                         {0x0E00, 0, 7, 0, 0, 0},
                                         {0x1000, 0, 0, 1, 0, 0},
                                         {0x4000, 1, 0, 0, 0, 0},
                                         {0xC000, 3, 0, 0, 0, 0},
                                         {0x0130, 0, 0, 0, 0, 0},  // video mode and bit 8 belong to no field
                                         {0xFFFF, 3, 7, 1, 1, 4}}) {
    machine->interrupts().provide(0x11, [c](pc::Registers& r) { r.ax = c.word; });
    int16_t printers = -1, serial = -1, game = -1, coprocessor = -1, diskettes = -1;
    GetEquipment(printers, serial, game, coprocessor, diskettes);
    EXPECT_EQ(printers, c.printers) << std::hex << c.word;
    EXPECT_EQ(serial, c.serial) << std::hex << c.word;
    EXPECT_EQ(game, c.game) << std::hex << c.word;
    EXPECT_EQ(coprocessor, c.coprocessor) << std::hex << c.word;
    EXPECT_EQ(diskettes, c.diskettes) << std::hex << c.word;
  }
}

TEST_F(DiskInformationTest, EquipmentOfThisMachine) {
  testing_support::TempDir floppy, printer;
  start({{"DOS_DRIVE_A", floppy.path()}, {"DOS_LPT2", printer / "lpt2"}});
  int16_t printers = -1, serial = -1, game = -1, coprocessor = -1, diskettes = -1;
  GetEquipment(printers, serial, game, coprocessor, diskettes);
  EXPECT_EQ(printers, 1);
  EXPECT_EQ(serial, 0);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(coprocessor, 1);
  EXPECT_EQ(diskettes, 1);
}

TEST_F(DiskInformationTest, PrinterStatusBytesDecoded) {
  struct Case {
    const char* what;
    uint8_t status;
    int16_t ready, bit1Clear;
  };
  int askedPort = -1;
  for (const Case& c : std::vector<Case>{{"ready", 0x90, 1, 1},
                                         {"ready, acknowledged", 0xD0, 1, 1},
                                         {"busy but selected", 0x10, 0, 1},
                                         {"not busy, not selected", 0x80, 0, 1},
                                         {"out of paper", 0xA0, 0, 1},
                                         {"absent", 0x30, 0, 1},
                                         {"I/O error", 0x08, 0, 1},
                                         {"bit 1 set", 0x92, 1, 0},
                                         {"every bit", 0xFF, 1, 0}}) {
    machine->interrupts().provide(0x17, 0x02, [&askedPort, c](pc::Registers& r) {
      askedPort = r.dx;
      r.setAh(c.status);
    });
    for (int16_t printer : {int16_t(1), int16_t(3)}) {
      int16_t ready = -1, bit1Clear = -1;
      CheckPrinterReady(printer, ready);
      EXPECT_EQ(askedPort, printer - 1);
      TestPrinterStatusBit1(printer, bit1Clear);
      EXPECT_EQ(askedPort, printer - 1);
      EXPECT_EQ(ready, c.ready) << c.what;
      EXPECT_EQ(bit1Clear, c.bit1Clear) << c.what;
    }
  }
}

TEST_F(DiskInformationTest, PrintersOfThisMachine) {
  testing_support::TempDir printer;
  start({{"DOS_LPT1", printer / "lpt1"}});
  int16_t ready = -1;
  CheckPrinterReady(1, ready);
  EXPECT_EQ(ready, 1);
  CheckPrinterReady(2, ready);
  EXPECT_EQ(ready, 0);
}

TEST_F(DiskInformationTest, VideoModeOfTheColourScreen) {
  int16_t mode = -1, columns = -1, page = -1;
  GetVideoMode(mode, columns, page);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(page, 0);

  machine->interrupts().provide(0x10, 0x0F, [](pc::Registers& r) {
    r.ax = 0xFF87;  // values above 127 come back unsigned
    r.bx = 0x8001;
  });
  GetVideoMode(mode, columns, page);
  EXPECT_EQ(mode, 0x87);
  EXPECT_EQ(columns, 255);
  EXPECT_EQ(page, 128);
}

}  // namespace
