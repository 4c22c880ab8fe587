// The frame, indicator and key wait shared by the text viewer and the pick list.
#include "list_window.h"

#include <array>
#include <cmath>

#include "platform/guest/pc.h"

namespace lxorb {

namespace list_window {

int16_t SeparatorTypeFor(int16_t boxStyle) {
  switch (boxStyle) {
    case 1:
    case 5: return separator::kDoubleToDoubleEdges;
    case 2:
    case 6: return separator::kSingleToDoubleEdges;
    case 3:
    case 7: return separator::kDoubleToSingleEdges;
    case 4:
    case 8: return separator::kSingleToSingleEdges;
    default: return 0;
  }
}

void DrawFrame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t boxStyle, int16_t frameColour,
               int16_t background, const Text& title) {
  DrawBox(top, left, bottom, right, boxStyle, frameColour, background, title);
  const int16_t column = static_cast<int16_t>(right - 2);
  const int16_t type = SeparatorTypeFor(boxStyle);
  DrawSeparator(top, column, bottom, column, type, frameColour, background);
}

const Text& IndicatorGlyph(int index) {
  // Inverse bullet, down arrow, up-down arrow, up arrow.
  static const std::array<Text, kGlyphCount> glyphs = {Text(1, '\x08'), Text(1, '\x19'), Text(1, '\x12'),
                                                       Text(1, '\x18')};
  return glyphs[static_cast<size_t>(index)];
}

int IndicatorIndex(int previous, long position, long lastPosition, long count) {
  int index = previous;
  if (position == 1 && count == 1) index = 0;
  if (position == 1 && count > 1) index = 1;
  if (position > 1 && count > position) index = 2;
  if (position > 1 && position == lastPosition) index = 3;
  return index;
}

void Indicator::move(int newIndex, int16_t newRow) {
  if (row != 0) PrintText(static_cast<int16_t>(top + row), column, colour, background, " ");
  index = newIndex;
  row = newRow;
  repaint(colour);
}

void Indicator::repaint(int16_t foreground) const {
  PrintText(static_cast<int16_t>(top + row), column, foreground, background, IndicatorGlyph(index));
}

int16_t ProportionalRow(double position, float quotient, int16_t highestRow) {
  if (!(quotient > 0.0f) || highestRow < 1) return 1;
  const float value = std::floor(static_cast<float>(position) / quotient + 0.5f);
  if (!(value >= 1.0f)) return 1;
  if (value >= static_cast<float>(highestRow)) return highestRow;
  return static_cast<int16_t>(value);
}

const Text& Element(const TextList& list, long index, const char* where) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) errorStop(StopKind::InvalidArgument, where);
  return list[static_cast<size_t>(index)];
}

void PrintText(int16_t row, int16_t column, int16_t foreground, int16_t background, const Text& text) {
  PrintAt(row, column, foreground, background, text);
}

}  // namespace list_window

}  // namespace lxorb
