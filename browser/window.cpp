#include "window.h"

#include <algorithm>
#include <exception>

#include "platform/guest/pc.h"
#include "routine_keys.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kScreenWords = kScreenRows * kScreenColumns;

int16_t widestLine(const std::vector<Text>& lines) {
  size_t widest = 0;
  for (const Text& line : lines) widest = std::max(widest, line.size());
  return static_cast<int16_t>(std::min<size_t>(widest, kScreenColumns - 8));
}

// A box for `insideRows` rows of `insideWidth` columns inside its frame,
// centred on the screen.
WindowBox centredBox(int16_t insideRows, int16_t insideWidth) {
  int16_t width = static_cast<int16_t>(insideWidth + 6);  // frame and two blanks each side
  int16_t height = static_cast<int16_t>(insideRows + 2);
  int16_t top = static_cast<int16_t>(std::max(2, (kScreenRows - height) / 2 + 1));
  int16_t left = centredLeft(width);
  return {top, left, static_cast<int16_t>(top + height - 1), static_cast<int16_t>(left + width - 1)};
}

// Draws the window and its lines; `extraRows` more rows are left free below them.
WindowBox drawWindow(const Text& title, const std::vector<Text>& lines, int16_t extraRows, int16_t minimumWidth,
                     int16_t textColour, int16_t background) {
  int16_t width = std::max({widestLine(lines), static_cast<int16_t>(title.size() + 4), minimumWidth});
  WindowBox box = centredBox(static_cast<int16_t>(lines.size() + extraRows), width);
  Text framedTitle = title.empty() ? Text() : "[ " + title + " ]";
  DrawBox(box.top, box.left, box.bottom, box.right, look::kWindowStyle, look::kFrame, background, framedTitle);
  int16_t attribute = ColourAttribute(textColour, background);
  for (size_t i = 0; i < lines.size(); ++i) {
    int16_t row = static_cast<int16_t>(box.top + 1 + i), column = static_cast<int16_t>(box.left + 3);
    WriteDirect(text::left(lines[i], width), row, column, attribute);
  }
  return box;
}

}  // namespace

SavedScreen::SavedScreen() : cells_(kScreenWords + 1), exceptionsAtOpening_(std::uncaught_exceptions()) {
  SaveScreen(cells_);
}

SavedScreen::~SavedScreen() {
  if (std::uncaught_exceptions() == exceptionsAtOpening_) RestoreScreen(cells_);
}

void showCentredLine(int16_t row, const Text& line) {
  WriteDirect(text::spaces(kScreenColumns), row, 1,
              ColourAttribute(look::kBackdropForeground, look::kBackdropBackground));
  int16_t column = 0;
  PrintAt(row, column, look::kBackdropForeground, look::kBackdropBackground, text::right(line, kScreenColumns - 2));
}

void clearWorkArea() {
  DrawBox(2, 1, kScreenRows - 1, kScreenColumns, box::kClear, look::kBackdropForeground, look::kBackdropBackground, "");
}

void showKeyHints(const Text& hints) {
  WriteDirect(text::field(" " + hints, kScreenColumns), kScreenRows, 1,
              ColourAttribute(look::kBarForeground, look::kBarBackground));
}

int16_t centredLeft(int16_t width) { return static_cast<int16_t>(std::max(1, (kScreenColumns - width) / 2 + 1)); }

int16_t buttonBarWidth(const Text& words) {
  // Each button is its word with a blank on each side; two blanks between
  // buttons, one blank and the frame at each end.
  long buttons = 0, letters = 0;
  for (size_t start = 0; start < words.size();) {
    size_t end = std::min(words.find(' ', start), words.size());
    letters += static_cast<long>(end - start);
    ++buttons;
    start = end + 1;
  }
  return static_cast<int16_t>(letters + 4 * buttons - 1 + 3);
}

Text countOf(long count, const Text& singular, const Text& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

WindowBox drawTextWindow(const Text& title, const std::vector<Text>& lines, int16_t textColour, int16_t background,
                         int16_t minimumWidth) {
  return drawWindow(title, lines, 0, minimumWidth, textColour, background);
}

void showMessage(const Text& title, const std::vector<Text>& lines) {
  SavedScreen saved;
  showKeyHints("Any key: go on");
  std::vector<Text> shown = lines;
  shown.push_back("");
  shown.push_back("Press a key.");
  drawTextWindow(title, shown, look::kText, look::kWindow);
  pc::waitKey();
}

void showWarning(const Text& title, const std::vector<Text>& lines) {
  SavedScreen saved;
  showKeyHints("Any key: go on");
  std::vector<Text> shown = lines;
  shown.push_back("");
  shown.push_back("Press a key.");
  drawTextWindow(title, shown, look::kWarningText, look::kWarningWindow);
  SoundChime();
  pc::waitKey();
}

bool askYesNo(const Text& title, const std::vector<Text>& lines, const Text& question) {
  SavedScreen saved;
  showKeyHints("Y yes   N or Esc no");
  int16_t questionWidth = static_cast<int16_t>(question.size() + 4);  // PromptKey adds " [ ]"
  WindowBox box = drawWindow(title, lines, 2, questionWidth, look::kText, look::kWindow);
  int16_t row = static_cast<int16_t>(box.top + lines.size() + 2);
  RoutineKeys routineKeys;
  routineKeys.translate(keys::kEsc, {keys::character('n')}).translate(keys::kF10, {keys::character('n')});
  for (;;) {
    int16_t column = static_cast<int16_t>(box.left + 3);
    Text key;
    PromptKey(row, column, look::kText, look::kWindow, question, key);
    Text answer = text::upper(key);
    if (answer == "Y") return true;
    if (answer == "N") return false;
    SoundChime();
  }
}

}  // namespace browser
