// The BIOS machine services of the virtual PC: the equipment word from the
// drive and printer mappings, memory size, video mode, printer status and
// print screen to a host file.
#include <sys/stat.h>

#include <vector>

#include "pc_fixture.h"
#include "platform/common/cp437.h"
#include "platform/bios/printers.h"

namespace {

// Raises the BIOS interrupts of the virtual machine and compares the registers, the print screen
// status byte and the host files with the expected ones. Drive and printer mappings go in as an
// environment given to start, and the helpers then work on the machine through the fixture's
// pointer. The temporary directory is a member, so the paths mapped into it stay valid through a
// whole test, even when start runs several times.
class MachineBiosTest : public PcTest {
 protected:
  pc::Registers call(uint8_t number, uint16_t ax, uint16_t dx = 0) {
    pc::Registers r;
    r.ax = ax;
    r.dx = dx;
    machine->interrupt(number, r);
    return r;
  }
  uint8_t printerStatus(uint16_t port) { return call(0x17, 0x0200, port).ah(); }
  uint8_t printScreenStatus() { return machine->memory().read8(pc::layout::kPrintScreenStatusSegment, 0); }

  testing_support::TempDir host;  // files and directories that printers and drives are mapped to
};

TEST_F(MachineBiosTest, EquipmentWordShowsMappedDisketteDrivesAndPrinters) {
  struct Case {
    std::map<std::string, std::string> environment;
    uint16_t equipment;
  };
  std::string a = host.makeDirectory("a"), b = host.makeDirectory("b"), lpt = host / "lpt";
  // The word is built from counts. Bit 0 says there is a diskette drive, bits 6 and 7 hold the
  // number of drives less one, and bits 14 and 15 the number of printers. On the base of 0x0022, A
  // and B add 0x0001 and 0x0040 to make 0x0063; B alone counts as one drive and gives 0x0023. LPT1
  // with LPT3 is two printers, so 2 << 14 gives 0x8022.
  for (const Case& c : std::vector<Case>{
           {{}, 0x0022},
           {{{"DOS_DRIVE_A", a}}, 0x0023},
           {{{"DOS_DRIVE_A", a}, {"DOS_DRIVE_B", b}}, 0x0063},
           {{{"DOS_DRIVE_B", b}}, 0x0023},
           {{{"DOS_DRIVE_A", "/nonexistent/dir"}}, 0x0022},  // a drive that cannot be opened is none
           {{{"DOS_LPT1", lpt}}, 0x4022},
           {{{"DOS_LPT1", lpt}, {"DOS_LPT3", lpt}}, 0x8022},
           {{{"DOS_LPT1", lpt}, {"DOS_LPT2", lpt}, {"DOS_LPT3", lpt}, {"DOS_DRIVE_A", a}}, 0xC023},
           {{{"DOS_LPT2", ""}}, 0x0022},
       }) {
    start(c.environment);
    EXPECT_EQ(call(0x11, 0).ax, c.equipment) << c.environment.size();
  }
}

TEST_F(MachineBiosTest, MemorySizeAndVideoMode) {
  EXPECT_EQ(call(0x12, 0).ax, 640);
  pc::Registers mode = call(0x10, 0x0F00);
  EXPECT_EQ(mode.al(), 3);
  EXPECT_EQ(mode.ah(), 80);
  EXPECT_EQ(mode.bh(), 0);
  // Changing the byte in memory shows that BH is read from the BIOS data at the call and is not a
  // fixed 0.
  machine->memory().write8(pc::layout::kBiosDataSegment, pc::layout::kActivePageByte, 2);
  EXPECT_EQ(call(0x10, 0x0F00).bh(), 2);
}

TEST_F(MachineBiosTest, PrinterIsReadyWhileItsFileCanBeWritten) {
  std::string existing = host.write("existing.prn", "kept");
  std::string fifo = host / "nobody-reads";
  // Opening a FIFO for writing normally blocks until a reader comes, so a status call that opened
  // it that way would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  start({{"DOS_LPT1", existing}, {"DOS_LPT2", host / "new.prn"}, {"DOS_LPT3", host.makeDirectory("a-directory")}});
  EXPECT_EQ(printerStatus(0), pc::printer_status::kReady);
  EXPECT_EQ(printerStatus(1), pc::printer_status::kReady);
  EXPECT_FALSE(std::filesystem::exists(host / "new.prn"));  // asking makes no file
  EXPECT_EQ(printerStatus(2), pc::printer_status::kFailing);
  EXPECT_EQ(testing_support::TempDir::read(existing), "kept");

  start({{"DOS_LPT1", host / "missing-dir" / "file.prn"}, {"DOS_LPT2", fifo}});
  EXPECT_EQ(printerStatus(0), pc::printer_status::kFailing);
  EXPECT_EQ(printerStatus(1), pc::printer_status::kFailing);  // and does not wait for a reader
}

TEST_F(MachineBiosTest, PrinterThatIsNotThereReportsAsAbsent) {
  start({{"DOS_LPT2", host / "lpt2"}});
  // Ports 0 and 2 are printers without a mapping, 3 and 0xFFFF lie past the last printer; both
  // kinds must give the same answer.
  for (uint16_t port : {uint16_t(0), uint16_t(2), uint16_t(3), uint16_t(0xFFFF)})
    EXPECT_EQ(printerStatus(port), pc::printer_status::kAbsent) << port;
  EXPECT_EQ(printerStatus(1), pc::printer_status::kReady);
  pc::Registers r;
  r.ax = 0x0200;
  r.bx = 0x1234;
  r.cx = 0x5678;
  machine->interrupt(0x17, r);
  EXPECT_EQ(r.al(), 0);  // only AH changes
  EXPECT_EQ(r.bx, 0x1234);
  EXPECT_EQ(r.cx, 0x5678);
}

TEST_F(MachineBiosTest, PrintScreenAppendsTheTrimmedRowsInUtf8ToLptOne) {
  std::string file = host / "screen.prn";
  start({{"DOS_LPT1", file}});
  machine->console().print("Hello   ", true);
  machine->console().print("\xC9\xCD\xBB \x01", false);
  machine->console().locate(25, 78);
  machine->console().print("end", false);
  // A cell takes two bytes, the character first, and a row has 80 cells, so this is row 4, column
  // 6. The expected text has an empty line there: code 0 is trimmed like a blank.
  machine->memory().write8(machine->console().videoSegment(), 2 * 80 * 3 + 2 * 5, 0);  // a cell of code 0 on row 4
  machine->memory().write8(machine->console().videoSegment(), 2 * 80 * 4, 0xFF);       // code 255 is no blank

  call(0x05, 0);
  std::string expected =
      "Hello\n" + pc::cp437::toUtf8("\xC9\xCD\xBB \x01") + "\n\n\n" + pc::cp437::toUtf8("\xFF") + "\n";
  for (int row = 6; row <= 24; ++row) expected += "\n";
  // Blanks before the text are kept: "end" begins in column 78, after 77 of them.
  expected += std::string(77, ' ') + "end\n";
  EXPECT_EQ(testing_support::TempDir::read(file), expected);
  EXPECT_EQ(printScreenStatus(), 0);

  call(0x05, 0);
  EXPECT_EQ(testing_support::TempDir::read(file), expected + expected);
}

TEST_F(MachineBiosTest, PrintScreenWithoutAWritablePrinterWritesNothing) {
  // A value that is neither 0 (done) nor 0xFF (failed) shows whether the call touches the status
  // byte at all.
  machine->memory().write8(pc::layout::kPrintScreenStatusSegment, 0, 0x42);
  call(0x05, 0);  // no printer: nothing happens
  EXPECT_EQ(printScreenStatus(), 0x42);
  EXPECT_TRUE(std::filesystem::is_empty(host.path()));

  start({{"DOS_LPT1", host.makeDirectory("not-a-file")}, {"DOS_LPT2", host / "lpt2.prn"}});
  call(0x05, 0);
  EXPECT_EQ(printScreenStatus(), 0xFF);
  EXPECT_FALSE(std::filesystem::exists(host / "lpt2.prn"));  // only LPT1 prints the screen
}

}  // namespace
