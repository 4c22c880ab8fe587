// Direct video output, word copies, screen save and restore, window scrolling
// and the video BIOS scroll beneath it.
#include <gtest/gtest.h>

#include "biosutil.h"
#include "pc_fixture.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

using pc::layout::kBiosDataSegment;
using pc::layout::kColourTextSegment;
using pc::layout::kMonoTextSegment;

class DirectVideoTest : public PcTest {
 protected:
  uint16_t cell(uint16_t segment, int index) const {
    return machine->memory().read16(segment, static_cast<uint16_t>(index * 2));
  }
  uint16_t colourCell(int index) const { return cell(kColourTextSegment, index); }
  void setColumns(uint16_t columns) { machine->memory().write16(kBiosDataSegment, pc::layout::kColumnsWord, columns); }
  void setMonochrome() {
    uint16_t equipment = machine->memory().read16(kBiosDataSegment, pc::layout::kEquipmentWord);
    machine->memory().write16(kBiosDataSegment, pc::layout::kEquipmentWord, equipment | 0x30);
  }
  // Every cell of the colour screen gets its own character and attribute.
  void fillScreen() {
    for (int i = 0; i < 2000; ++i)
      machine->memory().write16(kColourTextSegment, static_cast<uint16_t>(i * 2),
                                static_cast<uint16_t>((i % 251) | ((i / 7) % 256) << 8));
  }
  std::vector<uint16_t> colourScreen() const {
    std::vector<uint16_t> cells;
    for (int i = 0; i < 2000; ++i) cells.push_back(colourCell(i));
    return cells;
  }
};

TEST_F(DirectVideoTest, WriteDirectPlacesCellsByTheBiosColumnCountWithoutClipping) {
  struct Case {
    const char* name;
    size_t length;
    int16_t row, column;
    uint16_t columns;
    int firstCell;
  };
  const Case cases[] = {
      {"90 characters run on into row 2", 90, 1, 1, 80, 0},
      {"40-column rows", 5, 2, 1, 40, 40},
      {"middle of the screen", 3, 12, 39, 80, 11 * 80 + 38},
      {"last cell", 1, 25, 80, 80, 1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    setColumns(c.columns);
    Text text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    std::vector<uint16_t> before = colourScreen();
    WriteDirect(text, c.row, c.column, 0x1E);
    for (int i = 0; i < 2000; ++i) {
      int at = i - c.firstCell;
      uint16_t expected = at >= 0 && at < static_cast<int>(c.length)
                              ? static_cast<uint16_t>(static_cast<uint8_t>(text[at]) | 0x1E00)
                              : before[i];
      ASSERT_EQ(colourCell(i), expected) << "cell " << i;
    }
  }
}

TEST_F(DirectVideoTest, WriteDirectUsesTheLowByteOfTheAttributeAndCodesAbove127) {
  WriteDirect(Text("\x01\xC9\xFF", 3), 3, 5, static_cast<int16_t>(0x7F4F));
  EXPECT_EQ(colourCell(2 * 80 + 4), 0x4F01);
  EXPECT_EQ(colourCell(2 * 80 + 5), 0x4FC9);
  EXPECT_EQ(colourCell(2 * 80 + 6), 0x4FFF);
}

TEST_F(DirectVideoTest, WriteDirectOnColourWaitsForRetraceWithInterruptsRestored) {
  uint64_t readsBefore = machine->statusPortReads();
  WriteDirect("HELLO", 1, 1, 7);
  // Two waits per character, each ending after at least two reads.
  EXPECT_GE(machine->statusPortReads() - readsBefore, 4u * 5);
  EXPECT_TRUE(machine->interruptsEnabled());
  EXPECT_EQ(cell(kMonoTextSegment, 0), 0x0720) << "the monochrome memory is untouched";
}

TEST_F(DirectVideoTest, WriteDirectOnMonochromeWritesSegmentB000WithoutReadingThePort) {
  setMonochrome();
  uint64_t readsBefore = machine->statusPortReads();
  WriteDirect("MONO", 2, 1, 0x70);
  EXPECT_EQ(machine->statusPortReads(), readsBefore);
  EXPECT_EQ(cell(kMonoTextSegment, 80), 0x704D);
  EXPECT_EQ(cell(kMonoTextSegment, 83), 0x704F);
  EXPECT_EQ(colourCell(80), 0x0720) << "the colour memory is untouched";
}

TEST_F(DirectVideoTest, WriteDirectOfAnEmptyTextTouchesNothing) {
  fillScreen();
  std::vector<uint16_t> before = colourScreen();
  uint64_t readsBefore = machine->statusPortReads();
  WriteDirect("", 1, 1, 0x1E);
  EXPECT_EQ(colourScreen(), before);
  EXPECT_EQ(machine->statusPortReads(), readsBefore);
}

TEST_F(DirectVideoTest, MoveWordsCopiesTwiceTheCountByteByByteAscending) {
  pc::Memory& memory = machine->memory();
  const uint16_t seg = 0x2000;
  memory.writeBytes(seg, 0, "ABCDEFGH");
  const int16_t segment = static_cast<int16_t>(seg);

  MoveWords(segment, int16_t(0), segment, int16_t(0x100), int16_t(0));
  EXPECT_EQ(memory.readBytes(seg, 0x100, 2), std::string(2, '\0')) << "a count of 0 copies nothing";

  MoveWords(segment, int16_t(0), segment, int16_t(0x100), int16_t(3));
  EXPECT_EQ(memory.readBytes(seg, 0x100, 7), std::string("ABCDEF") + '\0');

  // Overlap: each byte copied forward is read again as a source byte.
  MoveWords(segment, int16_t(0), segment, int16_t(1), int16_t(2));
  EXPECT_EQ(memory.readBytes(seg, 0, 8), "AAAAAFGH");
}

TEST_F(DirectVideoTest, SaveAndRestoreMoveTheBuffersHighestIndexInWords) {
  fillScreen();
  std::vector<uint16_t> saved = colourScreen();
  machine->memory().write16(kColourTextSegment, 4000, 0xBEEF);  // the word after the screen

  ScreenBuffer buffer(2001, int16_t(0x5A5A));
  SaveScreen(buffer);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(static_cast<uint16_t>(buffer[i]), saved[i]) << "element " << i;
  EXPECT_EQ(buffer[2000], 0x5A5A) << "element 2000 is left alone";

  DrawBox(2, 2, 20, 70, box::kDouble, 14, 1, "OVER");
  ASSERT_NE(colourScreen(), saved);
  RestoreScreen(buffer);
  EXPECT_EQ(colourScreen(), saved);
  EXPECT_EQ(machine->memory().read16(kColourTextSegment, 4000), 0xBEEF) << "exactly 4000 bytes come back";

  ScreenBuffer part(11, int16_t(0));
  SaveScreen(part);
  EXPECT_EQ(static_cast<uint16_t>(part[9]), saved[9]);
  EXPECT_EQ(part[10], 0);
}

TEST_F(DirectVideoTest, ScreenCopiesUseTheColourMemoryEvenOnMonochrome) {
  setMonochrome();
  fillScreen();
  ScreenBuffer buffer(2001, int16_t(0));
  SaveScreen(buffer);
  EXPECT_EQ(static_cast<uint16_t>(buffer[100]), colourCell(100));
  buffer[100] = 0x1234;
  RestoreScreen(buffer);
  EXPECT_EQ(colourCell(100), 0x1234);
  EXPECT_EQ(cell(kMonoTextSegment, 100), 0x0720);
}

TEST_F(DirectVideoTest, EmptyScreenBufferCopiesNothing) {
  fillScreen();
  std::vector<uint16_t> before = colourScreen();
  ScreenBuffer empty;
  SaveScreen(empty);
  RestoreScreen(empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(colourScreen(), before);
}

// A window from (5, 10) to (9, 30) whose rows read "ROW5" to "ROW9", under a
// corner cell at (4, 9) in attribute 0x1F.
class ScrollWindowTest : public DirectVideoTest {
 protected:
  void SetUp() override {
    DirectVideoTest::SetUp();
    fillScreen();
    WriteDirect("+", 4, 9, 0x1F);
    for (int16_t row = 5; row <= 9; ++row)
      WriteDirect(text::field("ROW" + std::to_string(row), 21), row, 10, static_cast<int16_t>(0x20 + row));
    before = colourScreen();
  }
  std::string windowRow(int row) const { return headless->textAt(row, 10, 21); }
  bool blankIn(int row, uint8_t attribute) const {
    for (int column = 10; column <= 30; ++column)
      if (headless->characterAt(row, column) != ' ' || headless->attributeAt(row, column) != attribute) return false;
    return true;
  }
  // Every cell outside the window is as it was.
  void expectOutsideUnchanged() const {
    for (int i = 0; i < 2000; ++i) {
      int row = i / 80 + 1, column = i % 80 + 1;
      if (row >= 5 && row <= 9 && column >= 10 && column <= 30) continue;
      ASSERT_EQ(colourCell(i), before[i]) << "row " << row << " column " << column;
    }
  }
  std::vector<uint16_t> before;
};

TEST_F(ScrollWindowTest, OtherDirectionsLeaveTheScreenAsItWas) {
  for (int16_t direction : {int16_t(0), int16_t(2), int16_t(-2)}) {
    ScrollWindow(5, 10, 9, 30, 1, direction, "NEW");
    EXPECT_EQ(colourScreen(), before) << "direction " << direction;
  }
}

TEST_F(ScrollWindowTest, UpByOneLeavesTheBottomRowBlankInTheCornersColours) {
  ScrollWindow(5, 10, 9, 30, 1, 1, "");
  EXPECT_EQ(windowRow(5), text::field("ROW6", 21));
  EXPECT_EQ(headless->attributeAt(5, 10), 0x26);
  EXPECT_EQ(windowRow(8), text::field("ROW9", 21));
  EXPECT_TRUE(blankIn(9, 0x1F));
  expectOutsideUnchanged();
}

TEST_F(ScrollWindowTest, DownByTwoWritesTheTextIntoTheTopRow) {
  ScrollWindow(5, 10, 9, 30, 2, -1, "NEW");
  EXPECT_EQ(windowRow(5), text::field("NEW", 21)) << "the rest of the freed row stays blank";
  EXPECT_EQ(headless->attributeAt(5, 10), 0x1F);
  EXPECT_TRUE(blankIn(6, 0x1F));
  EXPECT_EQ(windowRow(7), text::field("ROW5", 21));
  EXPECT_EQ(windowRow(9), text::field("ROW7", 21));
  expectOutsideUnchanged();
}

TEST_F(ScrollWindowTest, LineCountZeroBlanksTheWindowThenWritesTheFreedRow) {
  struct Case {
    int16_t direction;
    int textRow;
  };
  for (Case c : {Case{1, 9}, Case{-1, 5}}) {
    SetUp();
    ScrollWindow(5, 10, 9, 30, 0, c.direction, "TEXT");
    for (int row = 5; row <= 9; ++row) {
      if (row == c.textRow)
        EXPECT_EQ(windowRow(row), text::field("TEXT", 21));
      else
        EXPECT_TRUE(blankIn(row, 0x1F)) << "direction " << c.direction << " row " << row;
    }
    expectOutsideUnchanged();
  }
}

TEST_F(ScrollWindowTest, TextIsNotCutToTheWindow) {
  ScrollWindow(5, 10, 9, 30, 1, 1, std::string(25, 'X'));
  EXPECT_EQ(headless->textAt(9, 10, 25), std::string(25, 'X'));
  EXPECT_EQ(headless->attributeAt(9, 34), 0x1F);
}

// The video BIOS scroll itself, called as a program calls it.
class VideoBiosTest : public DirectVideoTest {
 protected:
  void scroll(uint8_t function, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right) {
    DosRegs regs;
    regs.ax = static_cast<int16_t>(function << 8 | lines);
    regs.bx = static_cast<int16_t>(attribute << 8);
    regs.cx = static_cast<int16_t>(top << 8 | left);
    regs.dx = static_cast<int16_t>(bottom << 8 | right);
    int16_t number = 0x10;
    CallInterrupt(number, regs, regs);
  }
};

TEST_F(VideoBiosTest, MoreLinesThanTheWindowBlanksIt) {
  fillScreen();
  scroll(0x06, 200, 0x4E, 0, 0, 1, 1);
  for (int i : {0, 1, 80, 81}) EXPECT_EQ(colourCell(i), 0x4E20) << "cell " << i;
  EXPECT_NE(colourCell(2), 0x4E20);
}

TEST_F(VideoBiosTest, CornersBeyondTheScreenAreKeptOnIt) {
  fillScreen();
  std::vector<uint16_t> before = colourScreen();
  scroll(0x07, 1, 0x30, 23, 78, 0xFF, 0xFF);
  EXPECT_EQ(colourCell(23 * 80 + 78), 0x3020);
  EXPECT_EQ(colourCell(24 * 80 + 79), before[23 * 80 + 79]);
  EXPECT_EQ(machine->memory().read16(kColourTextSegment, 4000), 0) << "nothing written past the screen";
}

TEST_F(VideoBiosTest, AnInvertedWindowChangesNothing) {
  fillScreen();
  std::vector<uint16_t> before = colourScreen();
  scroll(0x06, 1, 0x30, 10, 10, 9, 20);
  scroll(0x06, 1, 0x30, 10, 10, 20, 9);
  EXPECT_EQ(colourScreen(), before);
}

}  // namespace
