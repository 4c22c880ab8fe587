// Opening, reading, moving the read position and closing files by DOS handle
// (21h 3Dh, 3Fh, 42h, 3Eh), and writing to standard output and standard error
// (40h).
#include <gtest/gtest.h>

#include "dos_fixture.h"

namespace {

class DosFileHandlesTest : public DosDriveTest {
 protected:
  static pc::Registers handleCall(uint16_t ax, uint16_t handle, uint16_t count = 0, uint16_t offset = 0) {
    pc::Registers r;
    r.ax = ax;
    r.bx = handle;
    r.cx = count;
    r.ds = 0x3000;
    r.dx = offset;
    pc::interrupt(0x21, r);
    return r;
  }
  std::string memoryAt(uint16_t offset, size_t count) { return machine->memory().readBytes(0x3000, offset, count); }
};

TEST_F(DosFileHandlesTest, ReadsAFileInPiecesUntilItsEnd) {
  drive.write("docs/Lines of text.txt", "first line\r\nsecond line\r\n");
  pc::Registers open = dosCall(0x3D00, "C:\\DOCS\\LINESO~1.TXT");
  ASSERT_FALSE(open.carry());
  uint16_t handle = open.ax;
  EXPECT_GE(handle, 5);
  pc::Registers r = handleCall(0x3F00, handle, 12, 0x10);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 12);
  EXPECT_EQ(memoryAt(0x10, 12), "first line\r\n");
  r = handleCall(0x3F00, handle, 100, 0x10);
  EXPECT_EQ(r.ax, 13);
  EXPECT_EQ(memoryAt(0x10, 13), "second line\r\n");
  r = handleCall(0x3F00, handle, 100, 0x10);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 0);
  EXPECT_FALSE(handleCall(0x3E00, handle).carry());
  r = handleCall(0x3E00, handle);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 6);
  r = handleCall(0x3F00, handle, 10);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 6);
}

TEST_F(DosFileHandlesTest, MovesWhereTheNextReadBegins) {
  drive.write("DIGITS.TXT", "0123456789");
  pc::Registers open = dosCall(0x3D00, "C:\\DIGITS.TXT");
  ASSERT_FALSE(open.carry());
  const uint16_t handle = open.ax;
  auto seek = [&](uint8_t from, int32_t distance) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>(0x4200 | from);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(distance) >> 16);
    r.dx = static_cast<uint16_t>(static_cast<uint32_t>(distance) & 0xFFFF);
    pc::interrupt(0x21, r);
    return r;
  };
  struct Case {
    uint8_t from;
    int32_t distance;
    uint32_t position;  // then two bytes read from there
    const char* read;
  };
  for (const Case& c :
       {Case{0, 7, 7, "78"}, Case{1, -4, 5, "56"}, Case{2, -1, 9, "9"}, Case{0, 0, 0, "01"}, Case{2, 5, 15, ""}}) {
    pc::Registers r = seek(c.from, c.distance);
    ASSERT_FALSE(r.carry()) << c.distance;
    EXPECT_EQ(static_cast<uint32_t>(r.dx) << 16 | r.ax, c.position) << c.distance;
    r = handleCall(0x3F00, handle, 2, 0x10);
    EXPECT_EQ(memoryAt(0x10, r.ax), c.read) << c.distance;
  }
  // A place before the start is refused and the place stays; so is a bad origin or handle.
  seek(0, 3);
  for (const auto& [from, distance] : std::vector<std::pair<uint8_t, int32_t>>{{1, -4}, {2, -11}, {3, 0}}) {
    pc::Registers r = seek(from, distance);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 1);
  }
  pc::Registers r = handleCall(0x3F00, handle, 1, 0x10);
  EXPECT_EQ(memoryAt(0x10, 1), "3");
  r = handleCall(0x4200, 19);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 6);
}

TEST_F(DosFileHandlesTest, OpenFailures) {
  struct Case {
    uint16_t ax;
    const char* name;
    uint16_t error;
  };
  for (const Case& c : std::vector<Case>{{0x3D01, "C:\\EMPTY.TXT", 5},
                                         {0x3D02, "C:\\EMPTY.TXT", 5},
                                         {0x3D00, "C:\\MISSING.TXT", 2},
                                         {0x3D00, "C:\\NOWHERE\\A.TXT", 3},
                                         {0x3D00, "C:\\DOCS", 5},
                                         {0x3D00, "C:\\", 5},
                                         {0x3D00, "C:\\SECRET.TXT", 2},
                                         {0x3D00, "C:\\OUTSIDE\\SECRET.TXT", 3},
                                         {0x3D00, "C:\\*.TXT", 2},
                                         {0x3D00, "Z:\\COMMAND.COM", 5}}) {
    pc::Registers r = dosCall(c.ax, c.name);
    EXPECT_TRUE(r.carry()) << c.name;
    EXPECT_EQ(r.ax, c.error) << c.name;
  }
  for (uint16_t handle : {0, 4, 5, 19, 20, 0xFFFF}) {
    pc::Registers r = handleCall(0x3E00, handle);
    EXPECT_TRUE(r.carry()) << handle;
    EXPECT_EQ(r.ax, 6) << handle;
  }
}

TEST_F(DosFileHandlesTest, HandlesRunOutAndComeBack) {
  std::vector<uint16_t> handles;
  for (;;) {
    pc::Registers r = dosCall(0x3D00, "C:\\EMPTY.TXT");
    if (r.carry()) {
      EXPECT_EQ(r.ax, 4);
      break;
    }
    handles.push_back(r.ax);
    ASSERT_LT(handles.size(), 100u);
  }
  EXPECT_EQ(handles.size(), 15u);
  EXPECT_FALSE(handleCall(0x3E00, handles[3]).carry());
  pc::Registers again = dosCall(0x3D00, "C:\\README.TXT");
  ASSERT_FALSE(again.carry());
  EXPECT_EQ(again.ax, handles[3]);
  pc::Registers r = handleCall(0x3F00, again.ax, 8, 0);
  EXPECT_EQ(memoryAt(0, r.ax), "capitals");
}

TEST_F(DosFileHandlesTest, WritesToStandardOutputAndStandardErrorOnly) {
  machine->memory().writeBytes(0x3000, 0, "progress\r\nfailed: ");
  machine->memory().writeBytes(0x3000, 0x20, "disk full\r\n");
  pc::Registers r = handleCall(0x4000, 1, 10, 0);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 10);
  EXPECT_FALSE(handleCall(0x4000, 2, 8, 10).carry());
  EXPECT_FALSE(handleCall(0x4000, 2, 11, 0x20).carry());
  EXPECT_EQ(headless->transcript(), "progress\nfailed: disk full\n");
  EXPECT_EQ(headless->errorTranscript(), "failed: disk full\n");
  EXPECT_EQ(headless->screenRow(2).substr(0, 17), "failed: disk full");

  pc::Registers open = dosCall(0x3D00, "C:\\README.TXT");
  ASSERT_FALSE(open.carry());
  struct Case {
    uint16_t handle;
    uint16_t error;
  } cases[] = {{open.ax, 5}, {0, 6}, {3, 6}, {4, 6}, {19, 6}, {0xFFFF, 6}};
  for (const Case& c : cases) {
    pc::Registers failed = handleCall(0x4000, c.handle, 4, 0);
    EXPECT_TRUE(failed.carry()) << c.handle;
    EXPECT_EQ(failed.ax, c.error) << c.handle;
  }
  EXPECT_EQ(testing_support::TempDir::read(drive / "README.TXT"), "capitals");
  EXPECT_EQ(headless->errorTranscript(), "failed: disk full\n") << "nothing more written";
}

}  // namespace
