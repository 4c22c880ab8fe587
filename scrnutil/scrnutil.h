#pragma once
/// @file scrnutil.h
/// SCRNUTIL: a text-screen toolkit for the 80 x 25 screen of the virtual PC:
/// direct video output, boxes, centred text, sounds and delays, prompts, a
/// menu, a pick list, a text viewer, a line editor, text file lines and bit
/// conversions.
///
/// Every routine takes its arguments by reference in a fixed order and
/// answers through its out-arguments. Rows run from 1 (top) to 25, columns
/// from 1 (left) to 80. Colours are the 16 numbers of the PC text palette
/// (see lxorb::colour); where a routine writes into video memory it uses the
/// attribute ColourAttribute(foreground, background). Texts are code page 437
/// bytes: the frames, arrows and triangles the routines draw are characters
/// of that code page.
///
/// Every routine needs a running virtual PC (a lxorb::VirtualPc, see
/// virtual_pc.h). The interactive ones (prompts, menu, pick list, viewer,
/// line editor) wait for keys from its keyboard and answer a key they cannot
/// use with SoundChime. Routines that draw leave what they drew on the screen;
/// routines that print through the console leave the colours they set in
/// force. An argument that would reach outside the screen or the caller's
/// list is an error stop (lxorb::ErrorStop, invalid argument).
#include <cstdint>
#include <vector>

#include "base/basic_text.h"
#include "base/bit_conversions.h"

namespace lxorb {

/// The screen's rows, 1 to 25 from the top.
constexpr int16_t kScreenRows = 25;
/// The screen's columns, 1 to 80 from the left.
constexpr int16_t kScreenColumns = 80;

// ---- Colours -----------------------------------------------------------------

/// The colours of the PC text palette: 0 to 7, and their bright forms 8 to 15
/// (a background takes 0 to 7 only).
namespace colour {
constexpr int16_t kBlack = 0;           ///< black
constexpr int16_t kBlue = 1;            ///< blue
constexpr int16_t kGreen = 2;           ///< green
constexpr int16_t kCyan = 3;            ///< cyan
constexpr int16_t kRed = 4;             ///< red
constexpr int16_t kMagenta = 5;         ///< magenta
constexpr int16_t kBrown = 6;           ///< brown
constexpr int16_t kWhite = 7;           ///< white, shown light grey
constexpr int16_t kGrey = 8;            ///< grey: bright black, a foreground only
constexpr int16_t kBrightBlue = 9;      ///< bright blue, a foreground only
constexpr int16_t kBrightGreen = 10;    ///< bright green, a foreground only
constexpr int16_t kBrightCyan = 11;     ///< bright cyan, a foreground only
constexpr int16_t kBrightRed = 12;      ///< bright red, a foreground only
constexpr int16_t kBrightMagenta = 13;  ///< bright magenta, a foreground only
constexpr int16_t kYellow = 14;         ///< yellow: bright brown, a foreground only
constexpr int16_t kBrightWhite = 15;    ///< bright white, a foreground only
}  // namespace colour

/// The attribute byte of a foreground on a background: foreground + 16 x
/// (background AND 7), so a background of 8 or more counts as its low three
/// bits.
constexpr int16_t ColourAttribute(int16_t foreground, int16_t background) {
  return static_cast<int16_t>(foreground + 16 * (background & 7));
}
/// The toolkit's highlight: black on white.
constexpr int16_t kHighlightAttribute = 112;
/// The colour of a box's shadow: black on black.
constexpr int16_t kShadowAttribute = 0;

// ---- Box styles and separator types --------------------------------------------

/// The styles of DrawBox.
namespace box {
constexpr int16_t kClear = 0;        ///< clears the rectangle, no frame
constexpr int16_t kDouble = 1;       ///< double lines
constexpr int16_t kDoubleEdges = 2;  ///< double horizontal edges, single sides
constexpr int16_t kDoubleSides = 3;  ///< single horizontal edges, double sides
constexpr int16_t kSingle = 4;       ///< single lines
constexpr int16_t kShadow = 4;       ///< added to a style 1 to 4: the same frame with a shadow
}  // namespace box

/// The types of DrawSeparator: 1 to 4 horizontal, 5 to 8 vertical, each with
/// the junctions that join it to a box's frame.
namespace separator {
constexpr int16_t kDoubleToDoubleSides = 1;  ///< horizontal double line meeting double sides
constexpr int16_t kDoubleToSingleSides = 2;  ///< horizontal double line meeting single sides
constexpr int16_t kSingleToDoubleSides = 3;  ///< horizontal single line meeting double sides
constexpr int16_t kSingleToSingleSides = 4;  ///< horizontal single line meeting single sides
constexpr int16_t kDoubleToDoubleEdges = 5;  ///< vertical double line meeting double edges
constexpr int16_t kDoubleToSingleEdges = 6;  ///< vertical double line meeting single edges
constexpr int16_t kSingleToDoubleEdges = 7;  ///< vertical single line meeting double edges
constexpr int16_t kSingleToSingleEdges = 8;  ///< vertical single line meeting single edges
}  // namespace separator

// ---- Keys --------------------------------------------------------------------------

/// Key codes. A key is a text of one character, or of two (code 0, then the
/// scan code) for an extended key such as an arrow; the routines test the
/// code of its last character. The first are character codes, the rest scan
/// codes of extended keys.
namespace key {
constexpr int16_t kCtrlD = 4;        ///< Ctrl-D
constexpr int16_t kBackspace = 8;    ///< Backspace
constexpr int16_t kTab = 9;          ///< Tab
constexpr int16_t kEnter = 13;       ///< Enter
constexpr int16_t kCtrlT = 20;       ///< Ctrl-T
constexpr int16_t kEsc = 27;         ///< Esc
constexpr int16_t kSpace = 32;       ///< the space bar
constexpr int16_t kF1 = 59;          ///< F1 (extended)
constexpr int16_t kF2 = 60;          ///< F2 (extended)
constexpr int16_t kF3 = 61;          ///< F3 (extended)
constexpr int16_t kF4 = 62;          ///< F4 (extended)
constexpr int16_t kF5 = 63;          ///< F5 (extended)
constexpr int16_t kF6 = 64;          ///< F6 (extended)
constexpr int16_t kF7 = 65;          ///< F7 (extended)
constexpr int16_t kF8 = 66;          ///< F8 (extended)
constexpr int16_t kF9 = 67;          ///< F9 (extended)
constexpr int16_t kF10 = 68;         ///< F10 (extended)
constexpr int16_t kF11 = 133;        ///< F11 (extended)
constexpr int16_t kF12 = 134;        ///< F12 (extended)
constexpr int16_t kHome = 71;        ///< Home (extended)
constexpr int16_t kUp = 72;          ///< Up arrow (extended)
constexpr int16_t kPgUp = 73;        ///< PgUp (extended)
constexpr int16_t kLeft = 75;        ///< Left arrow (extended)
constexpr int16_t kRight = 77;       ///< Right arrow (extended)
constexpr int16_t kEnd = 79;         ///< End (extended)
constexpr int16_t kDown = 80;        ///< Down arrow (extended)
constexpr int16_t kPgDn = 81;        ///< PgDn (extended)
constexpr int16_t kIns = 82;         ///< Ins (extended)
constexpr int16_t kDel = 83;         ///< Del (extended)
constexpr int16_t kCtrlLeft = 115;   ///< Ctrl-Left (extended)
constexpr int16_t kCtrlRight = 116;  ///< Ctrl-Right (extended)
}  // namespace key

/// A buffer of 16-bit screen cells (low byte the character, high byte the
/// attribute), indexed from 0; its highest index is size() - 1.
using ScreenBuffer = std::vector<int16_t>;
/// A list of texts indexed from 0; the routines use elements from 1 on.
using TextList = std::vector<Text>;

// ---- Direct video output and screen save and restore ----------------------------------

/// Writes `text` straight into video memory from (`row`, `column`) on, every
/// character in `attribute` (its low byte), without moving the cursor or
/// changing the console's colours. A text longer than the rest of the row goes
/// on at the start of the next one; an empty text writes nothing. All
/// arguments are read.
void WriteDirect(const Text& text, const int16_t& row, const int16_t& column, const int16_t& attribute);

/// Copies `wordCount` 16-bit words (0 to 32767) from `sourceSegment`:
/// `sourceOffset` to `destinationSegment`:`destinationOffset` of the PC's
/// memory, a byte at a time upwards. All arguments are read.
void MoveWords(const int16_t& sourceSegment, const int16_t& sourceOffset, const int16_t& destinationSegment,
               const int16_t& destinationOffset, const int16_t& wordCount);

/// Copies the colour text screen into `buffer`: as many cells as its highest
/// index says, from the top-left corner (a buffer of 2001 elements takes the
/// whole screen, 2000 cells, and keeps its element 2000). An empty buffer
/// copies nothing.
void SaveScreen(ScreenBuffer& buffer);

/// Copies `buffer` back to the colour text screen, as many cells as its
/// highest index says: a buffer SaveScreen filled brings that screen back.
void RestoreScreen(const ScreenBuffer& buffer);

/// Scrolls the window from (`top`, `left`) to (`bottom`, `right`), corners
/// included, by `lineCount` rows (0 blanks the whole window; its low byte is
/// used), up for `direction` 1 and down for -1, then writes `text` from
/// column `left` into the row that came free: the bottom row after scrolling
/// up, the top row after scrolling down. The freed rows and the text take the
/// attribute of the cell above and left of the window (a box's corner, when
/// the window is the inside of a box). Any other direction does nothing. All
/// arguments are read; the window must not touch row 1 or column 1.
void ScrollWindow(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
                  const int16_t& lineCount, const int16_t& direction, const Text& text);

// ---- Boxes and separator lines ------------------------------------------------------------

/// Draws a box from (`top`, `left`) to (`bottom`, `right`), corners included,
/// in `foreground` on `background`, its inside cleared to blanks. `style` is a
/// box:: style: 1 to 4 frame it, 5 to 8 frame it as 1 to 4 with a black
/// shadow one column left of it and one row below it, 0 only clears the
/// rectangle. A `title` that is not empty stands on the top edge from column
/// `left` + 3 on (not cut to the box). All arguments are read; the box must
/// be at least two columns wide and, with a shadow, leave room for it.
void DrawBox(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right, const int16_t& style,
             const int16_t& foreground, const int16_t& background, const Text& title);

/// Draws a separator line from (`firstRow`, `firstColumn`) to (`secondRow`,
/// `secondColumn`) in `foreground` on `background`, with junction characters
/// at both ends that join it to a box's frame. `type` is a separator:: type:
/// 1 to 4 horizontal (both ends on one row), 5 to 8 vertical (both ends in
/// one column). All arguments are read.
void DrawSeparator(const int16_t& firstRow, const int16_t& firstColumn, const int16_t& secondRow,
                   const int16_t& secondColumn, const int16_t& type, const int16_t& foreground,
                   const int16_t& background);

// ---- Text placement, sounds and delays --------------------------------------------------------

/// Prints `text` through the console at (`row`, `column`) in `foreground` on
/// `background`; the colours stay in force and the cursor stands after the
/// text. A `column` of 0 centres the text on the screen (its middle on column
/// 40), a negative one centres it on column -`column`; `column` is set to the
/// column where the text starts. A row or start column off the screen is an
/// error stop.
void PrintAt(const int16_t& row, int16_t& column, const int16_t& foreground, const int16_t& background,
             const Text& text);

/// Plays the toolkit's warning chime: 1000 Hz, 1500 Hz and 600 Hz, one clock
/// tick each.
void SoundChime();

/// Waits `seconds` whole seconds (read) by the time-of-day counter, past
/// midnight too; 0 or fewer return at once. Keys typed meanwhile stay in the
/// keyboard buffer.
void WaitSeconds(const int16_t& seconds);

// ---- Prompts --------------------------------------------------------------------------------------

/// Asks for one key: shows `prompt` followed by " [ ]" at (`row`, `column`)
/// in `foreground` on `background`, waits for a printable key (codes 33 to
/// 126; every other key chimes), shows it between the brackets and sets `key`
/// to it. A `column` of 0 centres the line on the screen; `column` is set to
/// the column where it starts. The console keeps the colours; the cursor is
/// hidden afterwards.
void PromptKey(const int16_t& row, int16_t& column, const int16_t& foreground, const int16_t& background,
               const Text& prompt, Text& key);

/// Shows `text` centred on `centreColumn` of `row` in `foreground` on
/// `background` and rotates it one character to the left every tenth of a
/// second until a key is pressed; the key is taken and not returned. A
/// `centreColumn` of 0 is set to 40.
void ScrollBanner(const int16_t& row, int16_t& centreColumn, const int16_t& foreground, const int16_t& background,
                  const Text& text);

/// Shows a bar of buttons in a box of three rows from (`top`, `left`) and lets
/// the user choose one: the arrow keys Left and Right move the highlight
/// (round from the last to the first), Enter chooses; there is no cancel.
/// `words` is read: its words, split at single blanks, are the buttons (1 to
/// 10 of them; a last word of one character is dropped). `boxStyle`,
/// `boxForeground` and `background` draw the box, `title` (empty for none)
/// stands on its top edge, `buttonForeground` colours the buttons but the
/// highlighted one (black on white). `selection` is set to the number of the
/// button chosen, from 1. Words that make no button or more than 10 are an
/// error stop.
void SelectButton(const int16_t& top, const int16_t& left, const int16_t& boxStyle, const int16_t& buttonForeground,
                  const int16_t& boxForeground, const int16_t& background, const Text& words, const Text& title,
                  int16_t& selection);

// ---- Scrolling text viewer ------------------------------------------------------------------------

/// Shows `lines` 1 to `lineCount` in a box from (`top`, `left`): `height`
/// rows of `width` characters each (longer lines are cut, shorter ones
/// filled with blanks), with an arrow in a column on the right that tells
/// where the window stands. `height` is cut, in the caller's variable too,
/// to `lineCount`. The lines and the arrow are in `textColour`, the frame in
/// `frameColour`, all on `background`; `boxStyle` is a box:: style and
/// `title` (empty for none) stands on the top edge. `mode` 1 and 2 scroll by
/// themselves, a line a second (the space bar pauses and resumes): at the end
/// both chime, then 1 waits for a key and 2 returns two seconds later. Any other mode
/// lets the user scroll with Up, Down, PgUp, PgDn, Home and End until Esc.
/// The box stays on the screen. A `lineCount` beyond `lines` is an error
/// stop.
void ViewTextLines(const int16_t& top, const int16_t& left, const int16_t& textColour, const int16_t& frameColour,
                   const int16_t& background, const int16_t& boxStyle, const int16_t& lineCount, int16_t& height,
                   const int16_t& width, const TextList& lines, const Text& title, const int16_t& mode);

/// Reads the text file `fileName` (a DOS path) with ReadTextLines into a list
/// of `capacity` lines and shows it with ViewTextLines (the other arguments
/// are that routine's). `count` is set as ReadTextLines sets it: 0 when the
/// file does not exist (nothing is drawn), the number of lines, or
/// -`capacity` when the file holds more; then the last line shown is a row of
/// `width` asterisks. A count of -1 shows nothing either.
void ViewTextFile(const Text& fileName, const int16_t& capacity, const int16_t& top, const int16_t& left,
                  const int16_t& textColour, const int16_t& frameColour, const int16_t& background,
                  const int16_t& boxStyle, int16_t& count, int16_t& height, const int16_t& width, const Text& title,
                  const int16_t& mode);

// ---- Pick list ------------------------------------------------------------------------------------

/// Shows `items` 1 to `itemCount` in a box from (`top`, `left`) and lets the
/// user choose one: `height` rows of items `width` characters wide, a bar in
/// black on white on the current item, and an arrow in a column on the right
/// that tells where the bar stands. Up, Down, PgUp, PgDn, Home and End move
/// the bar; Enter chooses (there is no cancel). `height` is cut, in the
/// caller's variable too, to `itemCount`. The items are in `textColour`, the
/// frame and arrow in `frameColour`, all on `background`; `boxStyle` is a
/// box:: style and `title` (empty for none) stands on the top edge. `choice`
/// is set to the item chosen, from 1. `marks` is read: "Y" (either case) lets
/// the space bar mark and unmark items (shown between ">" and "<"); it is set
/// to one character per item, "1" for a marked one and "0" for the others.
/// The box stays on the screen. An `itemCount` beyond `items` is an error
/// stop.
void PickFromList(const int16_t& top, const int16_t& left, const int16_t& textColour, const int16_t& frameColour,
                  const int16_t& background, const int16_t& boxStyle, const int16_t& itemCount, int16_t& height,
                  const int16_t& width, const TextList& items, const Text& title, int16_t& choice, Text& marks);

// ---- Line editor ----------------------------------------------------------------------------------

/// Lets the user type or change one line in a field on `row`: `label`
/// (empty for none) from `column`, then the field of `width` cells between
/// two triangle markers, in `foreground` on `background`. A `column` of 0
/// centres label and field on the screen and is set to the column computed. A
/// negative `width` edits `text` as given (cut to the field) and is set to
/// its size; a positive one starts from an empty field. The keys: characters
/// are typed (Ins switches between insert and overwrite), Left, Right, Home,
/// End, Ctrl-Left and Ctrl-Right move, Backspace and Del delete a character,
/// Ctrl-T a word, Ctrl-D the rest of the line, Esc empties the field, Enter
/// ends and sets `text` to the line. Every other key chimes. The console
/// keeps the colours; the cursor is hidden afterwards.
void EditLine(const int16_t& row, int16_t& column, int16_t& width, const int16_t& foreground, const int16_t& background,
              const Text& label, Text& text);

// ---- Menu -----------------------------------------------------------------------------------------

/// Shows a menu in a box from (`top`, `left`), as wide as its longest item,
/// and lets the user choose. `items` 1 to `itemCount` are the items; element
/// 0, when not empty, is a heading above a separator. The items are in
/// `itemForeground`, the box in `boxForeground`, all on `background`;
/// `boxStyle` is a box:: style.
///
/// `mode` 1 is the hot-key mode: items 1 to `itemCount` - 1 are listed and
/// item `itemCount` is a question asked with PromptKey at the foot of the
/// box; the answer, in capitals, chooses by its place in `hotKeys` (other
/// answers chime and ask again). Any other mode is the bar mode (at most 20
/// items): Up and Down move a bar round the items, Enter chooses, and Esc
/// cancels when `choice` was -1 on entry. `choice` is set to the item chosen
/// (from 1), to the answer's place in `hotKeys`, or to 0 when cancelled. The
/// menu stays on the screen. An `itemCount` below 0 or beyond `items` is an
/// error stop.
void ShowMenu(const int16_t& top, const int16_t& left, const int16_t& boxStyle, const int16_t& mode,
              const int16_t& itemForeground, const int16_t& boxForeground, const int16_t& background,
              const int16_t& itemCount, const TextList& items, const Text& hotKeys, int16_t& choice);

// ---- Text file lines --------------------------------------------------------------------------------

/// Reads the lines of the text file `fileName` (a DOS path) into `lines` from
/// element 1 up to its highest index, without their line ends (CR LF, a bare
/// LF or CR; a Ctrl-Z ends the file). `lineCount` is set to the number of
/// lines read, to minus the highest index when the file held more than fit,
/// or to 0 when the file does not exist or holds no line. Elements after the
/// last line read keep what they held.
void ReadTextLines(const Text& fileName, int16_t& lineCount, TextList& lines);

}  // namespace lxorb
