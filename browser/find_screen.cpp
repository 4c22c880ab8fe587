// Find: a pattern typed in the line editor, then the matching files of the
// current directory (or of the directory the pattern names) in a pick list; a
// chosen file is read and shown with its number of lines.
#include "biosutil.h"
#include "browser.h"
#include "directory_listing.h"
#include "window.h"

namespace browser {

namespace {

constexpr int16_t kPatternWidth = 40;
constexpr int16_t kReadCapacity = 2000;  // lines read of a chosen file

// Asks for a pattern, `pattern` given as the text to edit; empty when the
// user leaves the field empty.
Text editPattern(const Text& pattern) {
  SavedScreen saved;
  showKeyHints("Enter find   Esc clear   Enter on an empty field: back to the menu");
  WindowBox box = drawTextWindow("Find", {"Files whose names match the pattern (* and ? as wild cards):", "", ""},
                                 look::kText, look::kWindow);
  int16_t row = static_cast<int16_t>(box.top + 3), column = static_cast<int16_t>(box.left + 3);
  int16_t width = -kPatternWidth;  // edit the given text
  Text edited = text::left(pattern, kPatternWidth);
  EditLine(row, column, width, look::kText, look::kWindow, "Pattern", edited);
  return text::trimRight(text::trimLeft(edited));
}

// Reads the file and shows its lines, with their number in the title.
void viewLines(const Text& path, const Text& name) {
  SavedScreen saved;
  TextList lines(kReadCapacity + 1);
  int16_t count = 0;
  ReadTextLines(path, count, lines);
  if (count == 0) {
    showMessage(name, {"There is no text to show: the file is empty."});
    return;
  }
  auto shown = static_cast<int16_t>(count < 0 ? -count : count);
  Text title = "[ " + name + ": " + (count < 0 ? "the first " : "") + countOf(shown, "line", "lines") + " ]";
  showKeyHints(kUpDownArrows + " PgUp PgDn Home End scroll   Esc back");
  int16_t top = 2, left = 2, height = 21, width = 74, keyboardMode = 0;
  ViewTextLines(top, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, shown, height, width, lines,
                title, keyboardMode);
}

// A match as a row of the pick list: name, size, date and time.
Text matchRow(const FileTable& table, int16_t row) {
  Text size = text::trimLeft(table.cell(row, 3));
  return table.cell(row, 0) + "  " + text::right(text::spaces(11) + size, 11) + "  " + table.cell(row, 1) + "  " +
         table.cell(row, 2);
}

// The matches in a pick list until the user takes the back row.
void listMatches(const Text& pattern, const DirectoryListing& matches) {
  constexpr int16_t kTop = 3, kMostRows = 19, kWidth = 12 + 2 + 11 + 2 + 10 + 2 + 10;
  int16_t count = static_cast<int16_t>(matches.entries + 1);
  TextList items(static_cast<size_t>(count) + 1);
  items[kBackRow] = kBackName;
  for (int16_t row = 2; row <= count; ++row) items[static_cast<size_t>(row)] = matchRow(matches.table, row);
  Text title = "[ " + countOf(matches.entries, "file matches ", "files match ") + pattern + " ]";
  Text directory = directoryPart(matches.searched);
  for (;;) {
    SavedScreen saved;
    showKeyHints(kUpDownArrows + " PgUp PgDn Home End move   Enter view");
    int16_t left = centredLeft(kWidth + 6), height = kMostRows, choice = kBackRow, width = kWidth;
    Text marks;  // no marking
    PickFromList(kTop, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, count, height, width, items,
                 title, choice, marks);
    if (choice == kBackRow) return;
    Text name = entryName(matches.table, choice);
    viewLines(directory + name, name);
  }
}

}  // namespace

void findFiles() {
  Text pattern = "*.*";
  for (;;) {
    pattern = editPattern(pattern);
    if (pattern.empty()) return;
    DirectoryListing matches = scanListing(pattern, kFilesFilter);
    if (matches.entries == 0) {
      showWarning("Find", {"No file matches " + pattern + "."});
      continue;
    }
    listMatches(pattern, matches);
    return;
  }
}

}  // namespace browser
