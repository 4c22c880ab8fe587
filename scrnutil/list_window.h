#pragma once
// What the text viewer and the pick list share: the frame with its vertical
// separator, the indicator glyphs and the indicator cell, the key wait and
// checked access to the caller's list.
#include <cstdint>

#include "scrnutil.h"

namespace lxorb {

namespace list_window {

// The vertical separator whose line and junctions match a box style's sides
// and edges; 0 (no visible line) for a style without a frame.
int16_t SeparatorTypeFor(int16_t boxStyle);

// The box with its inside cleared and the separator in column right - 2,
// joined into the top and bottom borders.
void DrawFrame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t boxStyle, int16_t frameColour,
               int16_t background, const Text& title);

// Glyph 0: a one-line list; 1: at the start; 2: in between; 3: at the end.
inline constexpr int kGlyphCount = 4;
const Text& IndicatorGlyph(int index);

// The glyph for a position 1 to lastPosition in a list of count lines; each
// later rule overrides an earlier one, and when none applies the previous
// glyph stays.
int IndicatorIndex(int previous, long position, long lastPosition, long count);

// The indicator in the column right - 1: the glyph last drawn and its row in
// the window (0 before the first drawing).
struct Indicator {
  int16_t top = 0;
  int16_t column = 0;
  int16_t colour = 0;
  int16_t background = 0;
  int index = 0;
  int16_t row = 0;

  // Blanks the old cell, then draws glyph `newIndex` on window row `newRow`.
  void move(int newIndex, int16_t newRow);
  // Draws the current glyph again in another foreground.
  void repaint(int16_t foreground) const;
};

// The row nearest to 0.5 + position / quotient, never below 1 nor above
// highestRow; 1 when the quotient is not positive.
int16_t ProportionalRow(double position, float quotient, int16_t highestRow);

// Element `index` of a caller's list; an index outside it is an error stop.
const Text& Element(const TextList& list, long index, const char* where);

// PrintAt for a value column.
void PrintText(int16_t row, int16_t column, int16_t foreground, int16_t background, const Text& text);

}  // namespace list_window

}  // namespace lxorb
