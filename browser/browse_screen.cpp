// Browse: the listing of the current directory in the format the user picks.
// Enter opens a file in the viewer (F3 too) or changes into a directory, the
// bar then on its first entry (or, up a level, on the directory left); Del deletes
// the marked files (or the file under the bar) after a question naming them,
// and the listing comes back updated, the bar where it was.
#include <algorithm>

#include "biosutil.h"
#include "browser.h"
#include "platform/guest/pc.h"
#include "directory_listing.h"
#include "file_viewer.h"
#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr size_t kNamesInQuestion = 8;
constexpr size_t kNameWidthInQuestion = 50;

const Text kFormatWords = "Names Sizes Dates Attributes";
constexpr int16_t kFormats[] = {format::kNames, format::kSizes, format::kDates, format::kAttributes};

// The format chosen on the button bar; nothing when the user backs out.
std::optional<int16_t> chooseListingFormat() {
  SavedScreen saved;
  showKeyHints("Left Right choose   Enter take   Esc back");
  int16_t top = 10, left = centredLeft(buttonBarWidth(kFormatWords)), style = look::kWindowStyle;
  int16_t selection = 1;
  RoutineKeys routineKeys;
  routineKeys.translate(keys::kEsc, {keys::kEnter}, Outcome::Back)
      .translate(keys::kF10, {keys::kEnter}, Outcome::Back)
      .onClick([&](const Click& click, Outcome&) { return clickOnButtons(click, top, left, kFormatWords); });
  SelectButton(top, left, style, look::kText, look::kFrame, look::kWindow, kFormatWords, "[ Listing ]", selection);
  if (routineKeys.outcome() == Outcome::Back) return std::nullopt;
  return kFormats[std::clamp<int16_t>(selection, 1, 4) - 1];
}

void enterDirectory(const DirectoryEntry& entry, ListingPlace& place) {
  // Up a level, the bar goes to the directory just left.
  Text left;
  if (entry.dosName == "..") {
    Text current;
    GetCurrentDirectory(current);
    left = current.substr(current.find_last_of('\\') + 1);
  }
  int16_t ok = 0;
  ChangeDirectory(entry.dosName, ok);
  if (ok == 0) {
    showWarning("Change directory", {entry.shownName(kNameWidthInQuestion) + " cannot be entered."});
    return;
  }
  place.forget();
  place.barEntry = left;
}

// Deletes the files one by one, each line of the log scrolled in at the bottom.
void deleteFiles(const std::vector<DirectoryEntry>& files) {
  SavedScreen saved;
  constexpr int16_t kTop = 7, kBottom = 18, kWidth = 60;
  int16_t left = centredLeft(kWidth), right = static_cast<int16_t>(left + kWidth - 1);
  DrawBox(kTop, left, kBottom, right, look::kWindowStyle, look::kFrame, look::kWindow, "[ Deleting ]");
  int16_t insideTop = kTop + 1, insideLeft = static_cast<int16_t>(left + 1), insideBottom = kBottom - 1,
          insideRight = static_cast<int16_t>(right - 1), oneLine = 1, up = 1;
  auto log = [&](const Text& line) {
    ScrollWindow(insideTop, insideLeft, insideBottom, insideRight, oneLine, up, text::left(" " + line, kWidth - 2));
  };
  // A line of the log has a blank on each side; the name takes what its
  // words leave, whole or by its DOS name, never cut.
  auto logNamed = [&](const Text& words, const DirectoryEntry& file) {
    log(words + file.shownName(static_cast<size_t>(kWidth - 4) - words.size()));
  };
  long failed = 0;
  for (const DirectoryEntry& file : files) {
    int16_t ok = 0;
    DeleteFile(file.dosName, ok);
    logNamed(ok ? "Deleted " : "Not deleted (read-only, or gone) ", file);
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

// Asks, naming the files, and deletes them; true when they were deleted.
bool deleteAfterAsking(const DirectoryEntries& listing, const std::vector<size_t>& chosen) {
  std::vector<DirectoryEntry> files;
  long directories = 0;
  for (size_t index : chosen) {
    const DirectoryEntry& entry = listing.entries[index];
    if (entry.isDirectory())
      ++directories;
    else
      files.push_back(entry);
  }
  if (files.empty()) {
    showWarning("Delete", {"Directories are not deleted here; mark files with Space or Ins."});
    return false;
  }
  std::vector<Text> lines;
  Text question;
  if (files.size() == 1) {
    question = "Delete " + files.front().shownName(kNameWidthInQuestion) + " (Y/N)?";
  } else {
    for (size_t i = 0; i < std::min(files.size(), kNamesInQuestion); ++i)
      lines.push_back("  " + files[i].shownName(kNameWidthInQuestion));
    if (files.size() > kNamesInQuestion)
      lines.push_back("  and " + std::to_string(files.size() - kNamesInQuestion) + " more");
    question = "Delete these " + countOf(static_cast<long>(files.size()), "file", "files") + " (Y/N)?";
  }
  if (directories > 0)
    lines.push_back("(" + countOf(directories, "marked directory stays", "marked directories stay") + ")");
  if (!askYesNo("Delete", lines, question)) return false;
  deleteFiles(files);
  return true;
}

}  // namespace

void browseDirectory() {
  std::optional<int16_t> listingFormat = chooseListingFormat();
  if (!listingFormat) return;
  ListingPlace place;
  const ListingLook look{*listingFormat, true, ""};
  for (;;) {
    SavedScreen saved;
    DirectoryEntries listing = readDirectoryEntries("", false);
    ListingChoice picked = showListing(listing, look, place);
    if (picked.action == ListingAction::Back) return;
    if (picked.action == ListingAction::Delete) {
      std::vector<size_t> chosen = markedEntries(listing, place);
      if (chosen.empty() && picked.entry) chosen.push_back(*picked.entry);
      if (chosen.empty()) continue;
      if (deleteAfterAsking(listing, chosen)) place.marked.clear();
      continue;
    }
    const DirectoryEntry& entry = listing.entries[*picked.entry];
    if (entry.isDirectory())
      enterDirectory(entry, place);
    else
      viewFile(entry.dosName, entry);
  }
}

}  // namespace browser
