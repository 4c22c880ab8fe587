#pragma once
// The directory listings of the browser: the entries of a directory in a pick
// list under a line naming what was searched and the host directory it is,
// in one of four formats, with long names where they fit and a "/" after a
// directory. Row 1 is the way back (a name no DOS entry can have, since DOS
// names hold no "<"). A directory of more entries than a page holds is shown
// a page at a time, with rows to the pages before and after; the keys move
// across the pages as if the listing were one. The keys are arranged around
// the pick list: Esc and F10 go back, F3 views, Del and F8 delete, Space and
// Ins mark and move on, typed letters move the bar to the next entry whose
// name starts with them, a click moves the bar or opens the entry under it;
// the bar and the marks are where the user left them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "directory_entries.h"

namespace browser {

inline const Text kBackName = "<Main menu>";
inline const Text kPreviousName = "<Previous>";
inline const Text kNextName = "<Next>";
constexpr size_t kPageEntries = 500;

// Listing formats.
namespace format {
constexpr int16_t kNames = 0, kSizes = 1, kDates = 2, kAttributes = 3;
}

// Where the user is in a listing, kept across scans: the page, the entry
// under the bar and the marked entries, by DOS name.
struct ListingPlace {
  size_t page = 0;
  Text barEntry;  // a DOS name, or one of the row names above; empty: the first entry but ".."
  std::set<Text> marked;

  void forget() { *this = ListingPlace(); }
};

struct ListingLook {
  int16_t format = format::kNames;
  bool marking = false;  // Space, Ins, Del and F8 work
  Text title;            // empty: the format's own
};

enum class ListingAction { Back, Open, View, Delete };

struct ListingChoice {
  ListingAction action = ListingAction::Back;
  std::optional<size_t> entry;  // the entry under the bar, when it is one
};

// Shows the listing until the user opens or views an entry, asks to delete
// or goes back; the place is updated. The box stays on the screen.
ListingChoice showListing(const DirectoryEntries& listing, const ListingLook& look, ListingPlace& place);

// The entries the place marks, in listing order.
std::vector<size_t> markedEntries(const DirectoryEntries& listing, const ListingPlace& place);

// The directory part of a file spec ("C:\DOCS\" of "C:\DOCS\*.TXT", "" of "*.TXT").
Text directoryPart(const Text& fileSpec);

// Digits in groups of three: 1,234,567.
Text groupedDigits(long long value);

}  // namespace browser
