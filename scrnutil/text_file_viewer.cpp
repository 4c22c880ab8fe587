// The lines of a text file shown in the text viewer; a file that did not fit
// ends in a row of asterisks.
#include "scrnutil.h"

namespace lxorb {

void ViewTextFile(const Text& fileName, const int16_t& capacity, const int16_t& top, const int16_t& left,
                  const int16_t& textColour, const int16_t& frameColour, const int16_t& background,
                  const int16_t& boxStyle, int16_t& count, int16_t& height, const int16_t& width, const Text& title,
                  const int16_t& mode) {
  TextList lines(static_cast<size_t>(capacity < 0 ? 0 : capacity) + 1);
  ReadTextLines(fileName, count, lines);
  if (count == 0 || count == -1) return;
  const int16_t shown = static_cast<int16_t>(count < 0 ? -count : count);
  if (count < 0) lines[static_cast<size_t>(shown)] = text::repeat(width, '*');
  ViewTextLines(top, left, textColour, frameColour, background, boxStyle, shown, height, width, lines, title, mode);
}

}  // namespace lxorb
