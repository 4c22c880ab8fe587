// Framed boxes with shadow and title, and separator lines that join a frame.
#include <array>

#include "scrnutil.h"

namespace lxorb {

namespace {

// Code page 437 frame characters of a box style.
struct Frame {
  uint8_t topLeft, bottomLeft, topRight, bottomRight, side, edge;
};

// Styles 1 to 4; styles 5 to 8 use the same frames with a shadow.
constexpr std::array<Frame, 4> kFrames = {{
    {201, 200, 187, 188, 186, 205},  // double lines
    {213, 212, 184, 190, 179, 205},  // double edges, single sides
    {214, 211, 183, 189, 186, 196},  // single edges, double sides
    {218, 192, 191, 217, 179, 196},  // single lines
}};

// A line character and the junctions at its first (left or top) and second end.
struct Separator {
  uint8_t line, firstEnd, secondEnd;
};

// Types 1 to 4 are horizontal, 5 to 8 vertical.
constexpr std::array<Separator, 8> kSeparators = {{
    {205, 204, 185},
    {205, 198, 181},
    {196, 199, 182},
    {196, 195, 180},
    {186, 203, 202},
    {186, 210, 208},
    {179, 209, 207},
    {179, 194, 193},
}};

constexpr int16_t kFirstVerticalType = 5;

// A style or type outside the tables finds no characters: it draws code 0.
Frame frameOf(int style) { return style >= 1 && style <= 4 ? kFrames[style - 1] : Frame{}; }
Separator separatorOf(int type) { return type >= 1 && type <= 8 ? kSeparators[type - 1] : Separator{}; }

Text repeated(long count, uint8_t character) { return text::repeat(count, text::byteChar(character)); }

void writeAt(const Text& text, int row, int column, int16_t attribute) {
  const auto r = static_cast<int16_t>(row);
  const auto c = static_cast<int16_t>(column);
  WriteDirect(text, r, c, attribute);
}

void drawShadow(int top, int left, int bottom, int right) {
  for (int row = top + 1; row <= bottom; ++row) writeAt(" ", row, left - 1, kShadowAttribute);
  writeAt(text::spaces(right - left), bottom + 1, left - 1, kShadowAttribute);
}

}  // namespace

void DrawBox(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right, const int16_t& style,
             const int16_t& foreground, const int16_t& background, const Text& title) {
  const int16_t attribute = ColourAttribute(foreground, background);

  if (style == box::kClear) {
    const Text blanks = text::spaces(right - left + 1);
    for (int row = top; row <= bottom; ++row) writeAt(blanks, row, left, attribute);
    return;
  }

  int frameStyle = style;
  if (frameStyle > box::kShadow) {
    frameStyle -= box::kShadow;
    drawShadow(top, left, bottom, right);
  }
  const Frame frame = frameOf(frameStyle);

  const long inside = right - left - 1;
  const Text topLine = repeated(1, frame.topLeft) + repeated(inside, frame.edge) + repeated(1, frame.topRight);
  const Text middleLine = repeated(1, frame.side) + text::spaces(inside) + repeated(1, frame.side);
  const Text bottomLine = repeated(1, frame.bottomLeft) + repeated(inside, frame.edge) + repeated(1, frame.bottomRight);

  writeAt(topLine, top, left, attribute);
  for (int row = top + 1; row <= bottom - 1; ++row) writeAt(middleLine, row, left, attribute);
  writeAt(bottomLine, bottom, left, attribute);

  if (!title.empty()) writeAt(title, top, left + 3, attribute);
}

void DrawSeparator(const int16_t& firstRow, const int16_t& firstColumn, const int16_t& secondRow,
                   const int16_t& secondColumn, const int16_t& type, const int16_t& foreground,
                   const int16_t& background) {
  const int16_t attribute = ColourAttribute(foreground, background);
  const Separator separator = separatorOf(type);

  if (type >= kFirstVerticalType) {
    const Text line = repeated(1, separator.line);
    for (int row = firstRow + 1; row <= secondRow - 1; ++row) writeAt(line, row, firstColumn, attribute);
  } else {
    writeAt(repeated(secondColumn - firstColumn, separator.line), firstRow, firstColumn, attribute);
  }
  writeAt(repeated(1, separator.firstEnd), firstRow, firstColumn, attribute);
  writeAt(repeated(1, separator.secondEnd), secondRow, secondColumn, attribute);
}

}  // namespace lxorb
