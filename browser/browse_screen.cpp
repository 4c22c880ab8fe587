// Browse: the listing of the current directory in the format the user picks.
// Enter opens a file in the viewer or changes into a directory; marked files
// are deleted after a question, and the listing comes back updated.
#include <algorithm>

#include "biosutil.h"
#include "browser.h"
#include "platform/guest/pc.h"
#include "directory_listing.h"
#include "window.h"

namespace browser {

namespace {

constexpr int16_t kViewerCapacity = 2000;  // lines; a longer file ends in a row of asterisks
constexpr size_t kNamesInQuestion = 8;

int16_t chooseListingFormat() {
  SavedScreen saved;
  showKeyHints("Left Right choose   Enter take");
  const Text words = "Names Sizes Dates Attributes";
  int16_t top = 10, left = centredLeft(buttonBarWidth(words)), style = look::kWindowStyle;
  int16_t selection = 1;
  SelectButton(top, left, style, look::kText, look::kFrame, look::kWindow, words, "[ Listing ]", selection);
  static constexpr int16_t kFormats[] = {format::kNames, format::kSizes, format::kDates, format::kAttributes};
  return kFormats[std::clamp<int16_t>(selection, 1, 4) - 1];
}

void viewFile(const Text& name) {
  SavedScreen saved;
  showKeyHints(kUpDownArrows + " PgUp PgDn Home End scroll   Esc back");
  int16_t top = 2, left = 2, count = 0, height = 21, width = 74, keyboardMode = 0;
  ViewTextFile(name, kViewerCapacity, top, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, count,
               height, width, "[ " + name + " ]", keyboardMode);
  if (count == 0) showMessage(name, {"There is no text to show: the file is empty."});
}

void enterDirectory(const Text& name) {
  int16_t ok = 0;
  ChangeDirectory(name, ok);
  if (ok == 0) showWarning("Change directory", {name + " cannot be entered."});
}

// Deletes the files one by one, each line of the log scrolled in at the bottom.
void deleteFiles(const std::vector<Text>& names) {
  SavedScreen saved;
  constexpr int16_t kTop = 7, kBottom = 18, kWidth = 50;
  int16_t left = centredLeft(kWidth), right = static_cast<int16_t>(left + kWidth - 1);
  DrawBox(kTop, left, kBottom, right, look::kWindowStyle, look::kFrame, look::kWindow, "[ Deleting ]");
  int16_t insideTop = kTop + 1, insideLeft = static_cast<int16_t>(left + 1), insideBottom = kBottom - 1,
          insideRight = static_cast<int16_t>(right - 1), oneLine = 1, up = 1;
  auto log = [&](const Text& line) {
    ScrollWindow(insideTop, insideLeft, insideBottom, insideRight, oneLine, up, text::left(" " + line, kWidth - 2));
  };
  long failed = 0;
  for (const Text& name : names) {
    int16_t ok = 0;
    DeleteFile(name, ok);
    log((ok ? "Deleted " : "Not deleted (read-only, or gone) ") + name);
    failed += ok ? 0 : 1;
  }
  if (failed == 0) {
    log("Done.");
    WaitSeconds(1);
    return;
  }
  SoundChime();
  log(countOf(failed, "file was", "files were") + " not deleted.  Press a key.");
  pc::waitKey();
}

void deleteMarked(const FileTable& table, const std::vector<int16_t>& rows) {
  std::vector<Text> files;
  long directories = 0;
  for (int16_t row : rows) {
    if (isDirectory(table, row))
      ++directories;
    else
      files.push_back(entryName(table, row));
  }
  if (files.empty()) {
    showWarning("Delete", {"Only directories are marked; directories are not deleted here."});
    return;
  }
  std::vector<Text> lines;
  for (size_t i = 0; i < std::min(files.size(), kNamesInQuestion); ++i) lines.push_back("  " + files[i]);
  if (files.size() > kNamesInQuestion) lines.push_back("  and " + std::to_string(files.size() - kNamesInQuestion) + " more");
  if (directories > 0) lines.push_back("(" + countOf(directories, "marked directory stays", "marked directories stay") + ")");
  Text question = "Delete " + countOf(static_cast<long>(files.size()), "file", "files") + " (Y/N)?";
  if (askYesNo("Delete", lines, question)) deleteFiles(files);
}

}  // namespace

void browseDirectory() {
  int16_t listingFormat = chooseListingFormat();
  for (;;) {
    SavedScreen saved;
    DirectoryListing listing = scanListing("", kEntriesFilter);
    ListingChoice picked = showListing(listing, listingFormat, true);
    std::vector<int16_t> marked = markedRows(picked.marks);
    if (!marked.empty()) {
      deleteMarked(listing.table, marked);
      continue;
    }
    if (picked.row == kBackRow) return;
    Text name = entryName(listing.table, picked.row);
    if (isDirectory(listing.table, picked.row))
      enterDirectory(name);
    else
      viewFile(name);
  }
}

}  // namespace browser
