#pragma once
// SCRNUTIL: a text-screen toolkit for the 80 x 25 screen of the virtual PC:
// direct video output, boxes, centred text, sounds and delays, prompts, a menu,
// a pick list, a text viewer, a line editor, text file lines and bit
// conversions. Arguments are passed by reference in a fixed order.
#include <cstdint>
#include <string>
#include <vector>

#include "base/bit_conversions.h"
#include "base/basic_text.h"

namespace lxorb {

// Rows 1 to 25, columns 1 to 80 from the top-left corner.
constexpr int16_t kScreenRows = 25;
constexpr int16_t kScreenColumns = 80;

// ---- Colours -----------------------------------------------------------------

namespace colour {
constexpr int16_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6, kWhite = 7;
constexpr int16_t kGrey = 8, kBrightBlue = 9, kBrightGreen = 10, kBrightCyan = 11, kBrightRed = 12, kBrightMagenta = 13,
                  kYellow = 14, kBrightWhite = 15;
}  // namespace colour

// The attribute byte: foreground + 16 x (background AND 7).
constexpr int16_t ColourAttribute(int16_t foreground, int16_t background) {
  return static_cast<int16_t>(foreground + 16 * (background & 7));
}
constexpr int16_t kHighlightAttribute = 112;  // black on white
constexpr int16_t kShadowAttribute = 0;       // black on black

// ---- Box styles and separator types --------------------------------------------

namespace box {
constexpr int16_t kClear = 0;        // clears the rectangle
constexpr int16_t kDouble = 1;       // double lines
constexpr int16_t kDoubleEdges = 2;  // double horizontal edges, single sides
constexpr int16_t kDoubleSides = 3;  // single horizontal edges, double sides
constexpr int16_t kSingle = 4;       // single lines
constexpr int16_t kShadow = 4;       // added to a style: the same frame with a shadow
}  // namespace box

namespace separator {
constexpr int16_t kDoubleToDoubleSides = 1, kDoubleToSingleSides = 2, kSingleToDoubleSides = 3,
                  kSingleToSingleSides = 4;  // horizontal
constexpr int16_t kDoubleToDoubleEdges = 5, kDoubleToSingleEdges = 6, kSingleToDoubleEdges = 7,
                  kSingleToSingleEdges = 8;  // vertical
}  // namespace separator

// ---- Keys --------------------------------------------------------------------------
// A polled key is a text of one character, or of two (code 0, then the scan
// code) for an extended key; routines test the code of its last character.

namespace key {
constexpr int16_t kCtrlD = 4, kBackspace = 8, kTab = 9, kEnter = 13, kCtrlT = 20, kEsc = 27, kSpace = 32;
// Scan codes of extended keys.
constexpr int16_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68,
                  kF11 = 133, kF12 = 134;
constexpr int16_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                  kIns = 82, kDel = 83, kCtrlLeft = 115, kCtrlRight = 116;
}  // namespace key

// Word buffers and text lists are indexed from 0; their highest index is size() - 1.
using ScreenBuffer = std::vector<int16_t>;
using TextList = std::vector<Text>;

// ---- Direct video output and screen save and restore ----------------------------------

void WriteDirect(const Text& text, const int16_t& row, const int16_t& column, const int16_t& attribute);
void MoveWords(const int16_t& sourceSegment, const int16_t& sourceOffset, const int16_t& destinationSegment,
               const int16_t& destinationOffset, const int16_t& wordCount);
void SaveScreen(ScreenBuffer& buffer);
void RestoreScreen(const ScreenBuffer& buffer);
void ScrollWindow(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
                  const int16_t& lineCount, const int16_t& direction, const Text& text);

// ---- Boxes and separator lines ------------------------------------------------------------

void DrawBox(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right, const int16_t& style,
             const int16_t& foreground, const int16_t& background, const Text& title);
void DrawSeparator(const int16_t& firstRow, const int16_t& firstColumn, const int16_t& secondRow,
                   const int16_t& secondColumn, const int16_t& type, const int16_t& foreground,
                   const int16_t& background);

// ---- Text placement, sounds and delays --------------------------------------------------------

void PrintAt(const int16_t& row, int16_t& column, const int16_t& foreground, const int16_t& background,
             const Text& text);
void SoundChime();
void WaitSeconds(const int16_t& seconds);

// ---- Prompts --------------------------------------------------------------------------------------

void PromptKey(const int16_t& row, int16_t& column, const int16_t& foreground, const int16_t& background,
               const Text& prompt, Text& key);
void ScrollBanner(const int16_t& row, int16_t& centreColumn, const int16_t& foreground, const int16_t& background,
                  const Text& text);
void SelectButton(const int16_t& top, const int16_t& left, const int16_t& boxStyle, const int16_t& buttonForeground,
                  const int16_t& boxForeground, const int16_t& background, const Text& words, const Text& title,
                  int16_t& selection);

// ---- Scrolling text viewer ------------------------------------------------------------------------

// Modes: 1 automatic, waits for a key at the end; 2 automatic, leaves by
// itself; any other value: the keyboard scrolls.
void ViewTextLines(const int16_t& top, const int16_t& left, const int16_t& textColour, const int16_t& frameColour,
                   const int16_t& background, const int16_t& boxStyle, const int16_t& lineCount, int16_t& height,
                   const int16_t& width, const TextList& lines, const Text& title, const int16_t& mode);
void ViewTextFile(const Text& fileName, const int16_t& capacity, const int16_t& top, const int16_t& left,
                  const int16_t& textColour, const int16_t& frameColour, const int16_t& background,
                  const int16_t& boxStyle, int16_t& count, int16_t& height, const int16_t& width, const Text& title,
                  const int16_t& mode);

// ---- Pick list ------------------------------------------------------------------------------------

void PickFromList(const int16_t& top, const int16_t& left, const int16_t& textColour, const int16_t& frameColour,
                  const int16_t& background, const int16_t& boxStyle, const int16_t& itemCount, int16_t& height,
                  const int16_t& width, const TextList& items, const Text& title, int16_t& choice, Text& marks);

// ---- Line editor ----------------------------------------------------------------------------------

void EditLine(const int16_t& row, int16_t& column, int16_t& width, const int16_t& foreground, const int16_t& background,
              const Text& label, Text& text);

// ---- Menu -----------------------------------------------------------------------------------------

// Mode 1: hot-key mode; any other value: bar mode.
void ShowMenu(const int16_t& top, const int16_t& left, const int16_t& boxStyle, const int16_t& mode,
              const int16_t& itemForeground, const int16_t& boxForeground, const int16_t& background,
              const int16_t& itemCount, const TextList& items, const Text& hotKeys, int16_t& choice);

// ---- Text file lines --------------------------------------------------------------------------------

void ReadTextLines(const Text& fileName, int16_t& lineCount, TextList& lines);

}  // namespace lxorb
