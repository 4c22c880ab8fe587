// Boxes with frames, shadows and titles, and separator lines.
#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

class BoxesTest : public PcTest {
 protected:
  uint8_t at(int row, int column) const { return headless->characterAt(row, column); }
  // Fills the screen with '.' in attribute 0x07 so that untouched cells show.
  void fillDots() {
    for (int16_t row = 1; row <= 25; ++row) WriteDirect(std::string(80, '.'), row, 1, 0x07);
  }
  void expectUntouched(int row, int column) const {
    EXPECT_EQ(at(row, column), '.') << "row " << row << " column " << column;
    EXPECT_EQ(headless->attributeAt(row, column), 0x07) << "row " << row << " column " << column;
  }
};

struct FrameCase {
  int16_t style;
  uint8_t topLeft, bottomLeft, topRight, bottomRight, side, edge;
};

TEST_F(BoxesTest, EveryStyleDrawsItsFrameAndClearsTheInside) {
  const FrameCase cases[] = {
      {1, 201, 200, 187, 188, 186, 205}, {2, 213, 212, 184, 190, 179, 205}, {3, 214, 211, 183, 189, 186, 196},
      {4, 218, 192, 191, 217, 179, 196}, {5, 201, 200, 187, 188, 186, 205}, {6, 213, 212, 184, 190, 179, 205},
      {7, 214, 211, 183, 189, 186, 196}, {8, 218, 192, 191, 217, 179, 196},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    start();
    fillDots();
    DrawBox(5, 10, 10, 40, c.style, 14, 1, "");
    EXPECT_EQ(at(5, 10), c.topLeft);
    EXPECT_EQ(at(10, 10), c.bottomLeft);
    EXPECT_EQ(at(5, 40), c.topRight);
    EXPECT_EQ(at(10, 40), c.bottomRight);
    for (int column = 11; column <= 39; ++column) {
      ASSERT_EQ(at(5, column), c.edge);
      ASSERT_EQ(at(10, column), c.edge);
    }
    for (int row = 6; row <= 9; ++row) {
      ASSERT_EQ(at(row, 10), c.side);
      ASSERT_EQ(at(row, 40), c.side);
      ASSERT_EQ(headless->textAt(row, 11, 29), std::string(29, ' '));
    }
    for (int row = 5; row <= 10; ++row)
      for (int column = 10; column <= 40; ++column) ASSERT_EQ(headless->attributeAt(row, column), 30);
    expectUntouched(4, 10);
    expectUntouched(5, 41);
    if (c.style <= 4) {
      expectUntouched(6, 9);
      expectUntouched(11, 10);
    }
  }
}

TEST_F(BoxesTest, ShadowLiesOneColumnLeftAndOneRowBelowInBlackOnBlack) {
  fillDots();
  DrawBox(5, 10, 10, 40, 5, 14, 1, "");
  for (int row = 6; row <= 10; ++row) {
    EXPECT_EQ(at(row, 9), ' ') << "row " << row;
    EXPECT_EQ(headless->attributeAt(row, 9), kShadowAttribute);
  }
  for (int column = 9; column <= 38; ++column) {
    EXPECT_EQ(at(11, column), ' ') << "column " << column;
    EXPECT_EQ(headless->attributeAt(11, column), kShadowAttribute);
  }
  expectUntouched(5, 9);
  expectUntouched(11, 39);
  expectUntouched(11, 8);
  expectUntouched(12, 9);
}

TEST_F(BoxesTest, BackgroundIsCutToItsLowThreeBits) {
  auto draw = [this](int16_t background) {
    start();
    DrawBox(5, 10, 10, 40, 5, 14, background, "T");
    std::vector<uint8_t> attributes;
    for (int row = 1; row <= 25; ++row)
      for (uint8_t a : headless->attributesAt(row, 1, 80)) attributes.push_back(a);
    return std::make_pair(headless->screenText(pc::HeadlessBackend::Encoding::Cp437), attributes);
  };
  auto withNine = draw(9);
  EXPECT_EQ(draw(1), withNine);
  EXPECT_EQ(headless->attributeAt(5, 10), 30);
}

TEST_F(BoxesTest, TitleStandsOnTheTopEdgeFromTheFourthColumnUncut) {
  DrawBox(5, 10, 10, 40, 2, 15, 4, "TITLE");
  EXPECT_EQ(headless->textAt(5, 10, 9), "\xD5\xCD\xCDTITLE\xCD");
  EXPECT_EQ(headless->attributeAt(5, 13), ColourAttribute(15, 4));

  start();
  DrawBox(5, 10, 10, 14, 1, 7, 0, "A LONG TITLE");
  EXPECT_EQ(headless->textAt(5, 13, 12), "A LONG TITLE") << "the title runs past the frame";
}

TEST_F(BoxesTest, StyleZeroBlanksTheWholeRectangleAndIgnoresTheTitle) {
  fillDots();
  DrawBox(5, 10, 10, 40, 0, 14, 1, "TITLE");
  for (int row = 5; row <= 10; ++row) {
    EXPECT_EQ(headless->textAt(row, 10, 31), std::string(31, ' ')) << "row " << row;
    EXPECT_EQ(headless->attributeAt(row, 10), 30);
    EXPECT_EQ(headless->attributeAt(row, 40), 30);
  }
  expectUntouched(5, 9);
  expectUntouched(5, 41);
  expectUntouched(11, 10);
}

TEST_F(BoxesTest, StylesOutsideTheTablesDrawCodeZeroInTheFramesPlaces) {
  for (int16_t style : {int16_t(-1), int16_t(9)}) {
    SCOPED_TRACE("style " + std::to_string(style));
    start();
    fillDots();
    DrawBox(5, 10, 10, 40, style, 14, 1, "");
    EXPECT_EQ(at(5, 10), 0);
    EXPECT_EQ(at(7, 40), 0);
    EXPECT_EQ(at(10, 25), 0);
    EXPECT_EQ(at(7, 25), ' ');
    EXPECT_EQ(headless->attributeAt(5, 10), 30);
    // Above 4 the style still asks for a shadow.
    EXPECT_EQ(at(7, 9), style > 4 ? ' ' : '.');
  }
}

struct SeparatorCase {
  int16_t type;
  uint8_t line, firstEnd, secondEnd;
};

TEST_F(BoxesTest, HorizontalSeparatorsFillTheRowBetweenTheirJunctions) {
  const SeparatorCase cases[] = {{1, 205, 204, 185}, {2, 205, 198, 181}, {3, 196, 199, 182}, {4, 196, 195, 180}};
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    start();
    fillDots();
    DrawSeparator(7, 10, 7, 40, c.type, 11, 5);
    EXPECT_EQ(at(7, 10), c.firstEnd);
    for (int column = 11; column <= 39; ++column) ASSERT_EQ(at(7, column), c.line) << "column " << column;
    EXPECT_EQ(at(7, 40), c.secondEnd);
    for (int column = 10; column <= 40; ++column) ASSERT_EQ(headless->attributeAt(7, column), ColourAttribute(11, 5));
    expectUntouched(7, 9);
    expectUntouched(7, 41);
    expectUntouched(6, 20);
  }
}

TEST_F(BoxesTest, VerticalSeparatorsFillTheColumnBetweenTheirJunctions) {
  const SeparatorCase cases[] = {{5, 186, 203, 202}, {6, 186, 210, 208}, {7, 179, 209, 207}, {8, 179, 194, 193}};
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    start();
    fillDots();
    DrawSeparator(5, 20, 10, 20, c.type, 14, 9);
    EXPECT_EQ(at(5, 20), c.firstEnd);
    for (int row = 6; row <= 9; ++row) ASSERT_EQ(at(row, 20), c.line) << "row " << row;
    EXPECT_EQ(at(10, 20), c.secondEnd);
    for (int row = 5; row <= 10; ++row) ASSERT_EQ(headless->attributeAt(row, 20), 30);
    expectUntouched(4, 20);
    expectUntouched(11, 20);
    expectUntouched(7, 21);
  }
}

TEST_F(BoxesTest, SeparatorTypesOutsideTheTableDrawCodeZero) {
  for (int16_t type : {int16_t(0), int16_t(-3)}) {
    start();
    fillDots();
    DrawSeparator(7, 10, 7, 15, type, 7, 0);
    EXPECT_EQ(headless->textAt(7, 10, 6), std::string(6, '\0')) << "type " << type;
    expectUntouched(7, 16);
  }
  start();
  fillDots();
  DrawSeparator(5, 20, 8, 20, 9, 7, 0);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(at(row, 20), 0) << "type 9 is vertical, row " << row;
}

TEST_F(BoxesTest, SeparatorMeetsTheFrameItCrosses) {
  DrawBox(3, 10, 12, 40, 1, 15, 1, "");
  DrawSeparator(6, 10, 6, 40, 1, 15, 1);
  DrawSeparator(3, 25, 12, 25, 5, 15, 1);
  // The vertical line, drawn last, crosses the horizontal one.
  EXPECT_EQ(headless->textAt(6, 10, 31, pc::HeadlessBackend::Encoding::Utf8), "╠══════════════║══════════════╣");
  EXPECT_EQ(headless->textAt(3, 24, 3, pc::HeadlessBackend::Encoding::Utf8), "═╦═");
  EXPECT_EQ(headless->textAt(12, 24, 3, pc::HeadlessBackend::Encoding::Utf8), "═╩═");
}

}  // namespace
