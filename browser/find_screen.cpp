// Find: a pattern typed in the line editor, then the matching files of the
// current directory (or of the directory the pattern names) in a listing; a
// chosen file is shown in the viewer.
#include <optional>

#include "biosutil.h"
#include "browser.h"
#include "directory_listing.h"
#include "file_viewer.h"
#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kPatternWidth = 40;

// Asks for a pattern, `pattern` given as the text to edit; nothing when the
// user backs out (Esc, F10, or Enter on an empty field).
std::optional<Text> editPattern(const Text& pattern) {
  SavedScreen saved;
  showKeyHints("Enter find   Esc back   Ins overwrite   Ctrl-T delete word   Ctrl-D delete rest");
  WindowBox box = drawTextWindow("Find", {"Files whose names match the pattern (* and ? as wild cards):", "", ""},
                                 look::kText, look::kWindow);
  int16_t row = static_cast<int16_t>(box.top + 3), column = static_cast<int16_t>(box.left + 3);
  int16_t width = -kPatternWidth;  // edit the given text
  Text edited = text::left(pattern, kPatternWidth);
  // The editor's Esc empties the field; Enter on an empty field then leaves it.
  RoutineKeys routineKeys;
  routineKeys.translate(keys::kEsc, {keys::kEsc, keys::kEnter}, Outcome::Back)
      .translate(keys::kF10, {keys::kEsc, keys::kEnter}, Outcome::Back);
  EditLine(row, column, width, look::kText, look::kWindow, "Pattern", edited);
  edited = text::trimRight(text::trimLeft(edited));
  if (routineKeys.outcome() == Outcome::Back || edited.empty()) return std::nullopt;
  return edited;
}

// The matches in a listing until the user goes back.
void listMatches(const Text& pattern, const DirectoryEntries& matches) {
  const long count = static_cast<long>(matches.entries.size());
  const ListingLook look{format::kDates, false,
                         "[ " + countOf(count, "file matches ", "files match ") + pattern + " ]"};
  const Text directory = directoryPart(matches.searched);
  ListingPlace place;
  for (;;) {
    SavedScreen saved;
    ListingChoice picked = showListing(matches, look, place);
    if (picked.action != ListingAction::Open && picked.action != ListingAction::View) return;
    const DirectoryEntry& entry = matches.entries[*picked.entry];
    viewFile(directory + entry.dosName, entry);
  }
}

}  // namespace

void findFiles() {
  Text pattern = "*.*";
  for (;;) {
    std::optional<Text> edited = editPattern(pattern);
    if (!edited) return;
    pattern = *edited;
    DirectoryEntries matches = readDirectoryEntries(pattern, true);
    if (matches.entries.empty()) {
      showWarning("Find", {"No file matches " + pattern + "."});
      continue;
    }
    listMatches(pattern, matches);
    return;
  }
}

}  // namespace browser
