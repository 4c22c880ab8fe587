#pragma once
// The look of the browser and the pieces every one of its windows shares: the
// colours, a window that gives back the screen beneath it, the key hints on
// the bottom row, message windows and the wait for a key.
#include <cstdint>
#include <vector>

#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// Colours of the backdrop, the bars on the top and bottom rows, and the windows.
namespace look {
constexpr int16_t kBackdropForeground = colour::kWhite, kBackdropBackground = colour::kBlack;
constexpr int16_t kBarForeground = colour::kBlack, kBarBackground = colour::kCyan;
constexpr int16_t kText = colour::kBrightWhite, kFrame = colour::kYellow, kWindow = colour::kBlue;
constexpr int16_t kWarningText = colour::kBrightWhite, kWarningWindow = colour::kRed;
constexpr int16_t kWindowStyle = box::kDouble + box::kShadow;
constexpr int16_t kListStyle = box::kDouble;
}  // namespace look

// The arrows of code page 437 for key hints.
inline const Text kUpDownArrows = "\x18\x19";

// Where a window stands: its corners, frame included.
struct WindowBox {
  int16_t top, left, bottom, right;
};

// The screen as it was when the window opened comes back when it closes:
// SaveScreen in the constructor, RestoreScreen in the destructor. A window
// left by an exception (the program is ending) keeps the screen as it is.
class SavedScreen {
 public:
  SavedScreen();
  ~SavedScreen();
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  ScreenBuffer cells_;
  int exceptionsAtOpening_;
};

// A line centred on a row of the backdrop, the row cleared first; a line
// longer than the screen keeps its last 78 characters.
void showCentredLine(int16_t row, const Text& line);

// Rows 2 to 24 cleared to the backdrop, for a window that needs the screen
// to itself (what was beneath comes back with its SavedScreen).
void clearWorkArea();

// The key hints on row 25, in the colours of the bars.
void showKeyHints(const Text& hints);

// The left column that centres a box of `width` columns on the screen.
int16_t centredLeft(int16_t width);

// The width of a SelectButton box for words separated by single blanks.
int16_t buttonBarWidth(const Text& words);

// "1 file", "3 files", "1 entry", "2 entries".
Text countOf(long count, const Text& singular, const Text& plural);

// A framed window of lines, centred on the screen, in the given colours, its
// inside at least `minimumWidth` columns wide; it stays on the screen (the
// caller's SavedScreen takes it away). The lines start one row below the top
// and three columns right of the left edge.
WindowBox drawTextWindow(const Text& title, const std::vector<Text>& lines, int16_t textColour, int16_t background,
                         int16_t minimumWidth = 0);

// A message window that waits for a key and then takes itself away.
void showMessage(const Text& title, const std::vector<Text>& lines);
// The same in the warning colours, with the chime first.
void showWarning(const Text& title, const std::vector<Text>& lines);

// Asks a yes/no question with PromptKey below the lines of a window; only Y
// and N (either case) are taken, and Esc and F10 as N; other keys chime.
bool askYesNo(const Text& title, const std::vector<Text>& lines, const Text& question);

}  // namespace browser
