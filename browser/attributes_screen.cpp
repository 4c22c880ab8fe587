// Attributes: an entry chosen from the listing, its attribute text and byte
// shown, the read-only, hidden, system and archive bits switched with a
// button bar and written with SetFileAttributes.
#include <vector>

#include "biosutil.h"
#include "browser.h"
#include "directory_listing.h"
#include "file_viewer.h"
#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

// The settable attributes in the order of the button bar, with their bits.
struct Settable {
  const char* name;
  char letter;
  int16_t bit;
};
constexpr Settable kSettable[] = {{"Read-only", 'R', 0}, {"Hidden", 'H', 1}, {"System", 'S', 2}, {"Archive", 'A', 5}};
constexpr int16_t kSaveButton = 5, kCancelButton = 6;
const Text kButtons = "Read-only Hidden System Archive Save Cancel";

// The letters of the attribute text in bit order 0 to 5.
const Text kAttributeLetters = "RHSVDA";

// The binary text of an attribute text: bit n is "1" where letter n is set.
Text binaryOfAttributeText(const Text& attributes) {
  Text binary;
  for (int16_t bit = 0; bit < static_cast<int16_t>(kAttributeLetters.size()); ++bit) {
    int16_t set = static_cast<size_t>(bit) < attributes.size() && attributes[static_cast<size_t>(bit)] != '_';
    SetBinaryDigit(binary, bit, set);
  }
  return binary;
}

// The letters that SetFileAttributes takes for the settable bits of a byte.
Text settableLetters(int16_t value) {
  Text letters;
  for (const Settable& attribute : kSettable) {
    int16_t set = 0;
    TestBit(value, attribute.bit, set);
    if (set) letters += attribute.letter;
  }
  return letters;
}

std::vector<Text> attributeLines(const Text& name, const Text& original, int16_t value) {
  Text binary;
  FormatBinaryWord(value, binary);
  Text boxes;
  for (const Settable& attribute : kSettable) {
    int16_t set = 0;
    TestBinaryDigit(binary, attribute.bit, set);
    boxes += Text(set ? "[x] " : "[ ] ") + attribute.name + "   ";
  }
  // The last three rows are left for the button bar.
  return {"Entry            " + name,
          "Attribute text   " + attributeTextOf(value) + "   (was " + original + ")",
          "Attribute byte   " + std::to_string(value) + " = " + text::right(binary, 8) + " binary",
          "",
          text::trimRight(boxes),
          "",
          "",
          ""};
}

// The button chosen on the bar, the bar starting on `selection`; the Cancel
// button when the user backs out with Esc or F10.
int16_t chooseButton(int16_t top, int16_t left, int16_t selection) {
  int16_t style = box::kSingle, chosen = 1;
  RoutineKeys routineKeys;
  routineKeys.typeAhead(keys::repeated(keys::kRight, selection - 1))
      .translate(keys::kEsc, {keys::kEnter}, Outcome::Back)
      .translate(keys::kF10, {keys::kEnter}, Outcome::Back)
      .onClick([&](const Click& click, Outcome&) { return clickOnButtons(click, top, left, kButtons); });
  SelectButton(top, left, style, look::kText, look::kFrame, look::kWindow, kButtons, "", chosen);
  return routineKeys.outcome() == Outcome::Back ? kCancelButton : chosen;
}

// Shows the attributes of one entry and lets the user change them.
void editAttributes(const Text& name, const Text& shownName) {
  Text original;
  int16_t ok = 0;
  GetFileAttributes(name, original, ok);
  if (ok == 0) {
    showWarning("Attributes", {"The attributes of " + shownName + " cannot be read."});
    return;
  }
  int16_t value = 0;
  ParseBinaryWord(binaryOfAttributeText(original), value);
  SavedScreen saved;
  showKeyHints("Left Right choose   Enter switch the attribute, or save, or cancel   Esc cancel");
  int16_t selection = 1;
  for (;;) {
    WindowBox box = drawTextWindow("Attributes", attributeLines(shownName, original, value), look::kText, look::kWindow,
                                   buttonBarWidth(kButtons));
    int16_t barTop = static_cast<int16_t>(box.bottom - 3), barLeft = static_cast<int16_t>(box.left + 3);
    selection = chooseButton(barTop, barLeft, selection);
    if (selection == kCancelButton) return;
    if (selection == kSaveButton) break;
    const Settable& attribute = kSettable[selection - 1];
    int16_t set = 0;
    TestBit(value, attribute.bit, set);
    SetBit(value, attribute.bit, set ? 0 : 1);
  }
  SetFileAttributes(name, settableLetters(value), ok);
  if (ok == 0) {
    showWarning("Attributes", {"The attributes of " + shownName + " were not changed:",
                               "a directory keeps its own, and a file system without extended",
                               "attributes keeps no hidden, system or archive bit."});
    return;
  }
  drawTextWindow("Attributes", {"Saved: " + shownName + " is now " + attributeTextOf(value) + "."}, look::kText,
                 look::kWindow);
  WaitSeconds(1);
}

}  // namespace

void changeAttributes() {
  ListingPlace place;
  const ListingLook look{format::kAttributes, false, ""};
  for (;;) {
    SavedScreen saved;
    DirectoryEntries listing = readDirectoryEntries("", false);
    ListingChoice picked = showListing(listing, look, place);
    if (picked.action == ListingAction::Back) return;
    const DirectoryEntry& entry = listing.entries[*picked.entry];
    if (picked.action == ListingAction::View)
      viewFile(entry.dosName, entry);
    else
      editAttributes(entry.dosName, entry.shownName(40));
  }
}

}  // namespace browser
