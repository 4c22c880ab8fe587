#include "file_viewer.h"

#include <algorithm>

#include "biosutil.h"
#include "platform/common/cp437.h"
#include "platform/common/utf8.h"
#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kViewerCapacity = 2000;  // lines; a longer file ends in a row of asterisks
constexpr int16_t kTop = 2, kLeft = 2, kHeight = 21, kWidth = 74;
constexpr size_t kTitleNameWidth = 56;

bool isGone(const Text& path) {
  Text attributes;
  int16_t ok = 0;
  GetFileAttributes(path, attributes, ok);
  return ok == 0;
}

void sayGone(const Text& name) {
  showWarning(
      name, {"The file is gone: it was deleted or renamed since the listing was made.", "The listing is read again."});
}

void sayEmpty(const Text& name) { showMessage(name, {"There is no text to show: the file is empty."}); }

// The viewer's keys while it shows: its own, and F10 as Esc.
struct ViewerKeys {
  ViewerKeys() {
    showKeyHints(kUpDownArrows + " PgUp PgDn Home End scroll   Esc back");
    routineKeys.translate(keys::kF10, {keys::kEsc});
  }
  RoutineKeys routineKeys;
};

void showLines(TextList& lines, int16_t count, const Text& title) {
  ViewerKeys viewerKeys;
  int16_t top = kTop, left = kLeft, height = kHeight, width = kWidth, keyboardMode = 0;
  ViewTextLines(top, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, count, height, width, lines,
                title, keyboardMode);
}

// The file's lines, read with ReadTextLines; the count is negative when
// there were more than the capacity.
int16_t readLines(const Text& path, TextList& lines) {
  int16_t count = 0;
  ReadTextLines(path, count, lines);
  return count;
}

// The lines of a file to view, read with readLines; 0, after saying why, when
// the file is gone or empty.
int16_t linesToView(const Text& path, const Text& name, TextList& lines) {
  if (isGone(path)) {
    sayGone(name);
    return 0;
  }
  int16_t count = readLines(path, lines);
  if (count == 0) sayEmpty(name);
  return count;
}

}  // namespace

bool convertUtf8Lines(TextList& lines, int16_t count) {
  const auto end = static_cast<size_t>(std::min<long>(count, static_cast<long>(lines.size()) - 1));
  bool beyondAscii = false;
  for (size_t i = 1; i <= end; ++i) {
    if (!pc::utf8::isValid(lines[i])) return false;
    beyondAscii = beyondAscii || std::any_of(lines[i].begin(), lines[i].end(), [](char c) { return c & 0x80; });
  }
  if (!beyondAscii) return false;
  for (size_t i = 1; i <= end; ++i) lines[i] = pc::cp437::fromUtf8(lines[i], kNoGlyph);
  return true;
}

void viewFile(const Text& path, const DirectoryEntry& entry) {
  const Text name = entry.shownName(kTitleNameWidth);
  SavedScreen saved;
  TextList lines(kViewerCapacity + 1);
  int16_t count = linesToView(path, name, lines);
  if (count == 0) return;
  auto shown = static_cast<int16_t>(count < 0 ? -count : count);
  if (convertUtf8Lines(lines, shown)) {
    Text title = "[ " + name + (count < 0 ? ": the first " + countOf(shown, "line", "lines") : "") + " ]";
    return showLines(lines, shown, title);
  }
  ViewerKeys viewerKeys;
  int16_t top = kTop, left = kLeft, viewed = 0, height = kHeight, width = kWidth, keyboardMode = 0;
  ViewTextFile(path, kViewerCapacity, top, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, viewed,
               height, width, "[ " + name + " ]", keyboardMode);
  if (viewed == 0) isGone(path) ? sayGone(name) : sayEmpty(name);
}

void viewLinesOf(const Text& path, const DirectoryEntry& entry) {
  const Text name = entry.shownName(kTitleNameWidth);
  SavedScreen saved;
  TextList lines(kViewerCapacity + 1);
  int16_t count = linesToView(path, name, lines);
  if (count == 0) return;
  auto shown = static_cast<int16_t>(count < 0 ? -count : count);
  convertUtf8Lines(lines, shown);
  Text title = "[ " + name + ": " + (count < 0 ? "the first " : "") + countOf(shown, "line", "lines") + " ]";
  showLines(lines, shown, title);
}

}  // namespace browser
