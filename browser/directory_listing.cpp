#include "directory_listing.h"

#include <algorithm>

#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kTop = 3, kMostRows = 19;  // the box ends on row 23 at most
constexpr size_t kNarrowestName = 12, kWidestList = 72;
constexpr size_t kSizeWidth = 13, kDateWidth = 10, kTimeWidth = 10, kAttributeWidth = 6, kGap = 2;

// The columns after the name in a format.
size_t restWidth(int16_t listingFormat) {
  switch (listingFormat) {
    case format::kSizes: return kGap + kSizeWidth;
    case format::kDates: return 3 * kGap + kSizeWidth + kDateWidth + kTimeWidth;
    case format::kAttributes: return 4 * kGap + kSizeWidth + kDateWidth + kTimeWidth + kAttributeWidth;
    default: return 0;
  }
}

Text formatTitle(int16_t listingFormat) {
  switch (listingFormat) {
    case format::kSizes: return "[FileName  -  Size]";
    case format::kDates: return "[FileName  -  Size  -  Date  -  Time]";
    case format::kAttributes: return "[FileName  -  Size  -  Date  -  Time  -  Attr]";
    default: return "[FileName]";
  }
}

// The name column: the longest long name, within what the screen allows.
size_t nameWidth(const DirectoryEntries& listing, int16_t listingFormat) {
  size_t widest = kNarrowestName;
  for (const DirectoryEntry& entry : listing.entries) widest = std::max(widest, entry.longName.size());
  return std::min(widest, kWidestList - restWidth(listingFormat));
}

Text sizeText(const DirectoryEntry& entry) {
  return entry.isDirectory() ? Text("<DIR>") : groupedDigits(static_cast<long long>(entry.size));
}

Text entryRow(const DirectoryEntry& entry, int16_t listingFormat, size_t width) {
  Text row = text::field(entry.shownName(width), width);
  if (listingFormat < format::kSizes || listingFormat > format::kAttributes) return row;
  const Text gap = text::spaces(kGap);
  row += gap + text::right(text::spaces(kSizeWidth) + sizeText(entry), kSizeWidth);
  if (listingFormat >= format::kDates) row += gap + entry.date + gap + entry.time;
  if (listingFormat == format::kAttributes) row += gap + attributeTextOf(entry.attributes);
  return row;
}

// One page of the listing as pick-list rows: the back row, the row to the
// page before, the entries, the row to the page after.
struct Page {
  size_t first = 0, end = 0;  // entries first to end - 1
  bool previous = false, next = false;
  TextList items{Text()};  // item 0 is not shown

  int16_t count() const { return static_cast<int16_t>(items.size() - 1); }
  int16_t rowOf(size_t entry) const { return static_cast<int16_t>(2 + (previous ? 1 : 0) + entry - first); }
  int16_t previousRow() const { return previous ? 2 : 0; }
  int16_t nextRow() const { return next ? count() : 0; }
  std::optional<size_t> entryAt(int16_t row) const {
    long index = row - 2 - (previous ? 1 : 0);
    if (index < 0 || first + static_cast<size_t>(index) >= end) return std::nullopt;
    return first + static_cast<size_t>(index);
  }
};

Page pageOf(const DirectoryEntries& listing, size_t page, int16_t listingFormat, size_t width) {
  Page shown;
  shown.first = std::min(page * kPageEntries, listing.entries.size());
  shown.end = std::min(shown.first + kPageEntries, listing.entries.size());
  shown.previous = page > 0;
  shown.next = shown.end < listing.entries.size();
  const size_t rowWidth = width + restWidth(listingFormat);
  shown.items.push_back(text::field(kBackName, rowWidth));
  if (shown.previous) shown.items.push_back(text::field(kPreviousName, rowWidth));
  for (size_t i = shown.first; i < shown.end; ++i)
    shown.items.push_back(entryRow(listing.entries[i], listingFormat, width));
  if (shown.next) shown.items.push_back(text::field(kNextName, rowWidth));
  return shown;
}

// Keys that put the marks of the place back on the page (the pick list
// starts without any) and the bar on its entry.
std::vector<Key> keysToRestore(const DirectoryEntries& listing, const Page& page, const ListingPlace& place) {
  std::vector<Key> typed;
  int16_t at = 1;
  auto moveTo = [&](int16_t row) {
    std::vector<Key> moves = keys::repeated(row > at ? keys::kDown : keys::kUp, std::abs(row - at));
    typed.insert(typed.end(), moves.begin(), moves.end());
    at = row;
  };
  int16_t barRow = 1;
  for (size_t i = page.first; i < page.end; ++i) {
    const Text& name = listing.entries[i].dosName;
    if (place.marked.count(name)) {
      moveTo(page.rowOf(i));
      typed.push_back(keys::kSpace);
    }
    if (name == place.barEntry) barRow = page.rowOf(i);
  }
  if (place.barEntry == kPreviousName && page.previous) barRow = page.previousRow();
  if (place.barEntry == kNextName && page.next) barRow = page.nextRow();
  moveTo(barRow);
  return typed;
}

void showHeading(const DirectoryEntries& listing, const Page& page) {
  Text heading = listing.searched + "  -  " + countOf(static_cast<long>(listing.entries.size()), "entry", "entries");
  if (page.previous || page.next)
    heading += ", " + std::to_string(page.first + 1) + " to " + std::to_string(page.end) + " shown";
  showCentredLine(2, heading);
}

}  // namespace

ListingChoice showListing(const DirectoryEntries& listing, const ListingLook& look, ListingPlace& place) {
  const size_t width = nameWidth(listing, look.format);
  const size_t pages = std::max<size_t>(1, (listing.entries.size() + kPageEntries - 1) / kPageEntries);
  for (;;) {
    place.page = std::min(place.page, pages - 1);
    Page page = pageOf(listing, place.page, look.format, width);
    clearWorkArea();
    showHeading(listing, page);
    showKeyHints(kUpDownArrows + " PgUp PgDn Home End move  Enter open  " +
                 (look.marking ? "Space mark  Del delete  Esc back" : "Esc back"));
    const auto rowWidth = static_cast<int16_t>(width + restWidth(look.format));
    int16_t left = centredLeft(static_cast<int16_t>(rowWidth + 6)), height = kMostRows;
    const int16_t count = page.count();
    const int16_t shownRows = std::min(height, count);

    RoutineKeys routineKeys;
    routineKeys.typeAhead(keysToRestore(listing, page, place))
        .translate(keys::kEsc, {keys::kEnter}, Outcome::Back)
        .translate(keys::kF10, {keys::kEnter}, Outcome::Back)
        .onClick([&](const Click& click, Outcome&) {
          return clickInRows(click, kTop + 1, static_cast<int16_t>(kTop + shownRows), static_cast<int16_t>(left + 1),
                             static_cast<int16_t>(left + rowWidth + 2), false);
        });
    if (look.marking) {
      routineKeys.translate(keys::kSpace, {keys::kSpace, keys::kDown})
          .translate(keys::kIns, {keys::kSpace, keys::kDown})
          .translate(keys::kDel, {keys::kEnter}, Outcome::Delete)
          .translate(keys::kF8, {keys::kEnter}, Outcome::Delete);
    }
    int16_t choice = 1;
    Text marks = look.marking ? "Y" : "";
    const Text title = look.title.empty() ? formatTitle(look.format) : look.title;
    PickFromList(kTop, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, count, height, rowWidth,
                 page.items, title, choice, marks);

    for (size_t i = page.first; i < page.end; ++i) {
      size_t at = static_cast<size_t>(page.rowOf(i) - 1);
      if (at < marks.size() && marks[at] == '1')
        place.marked.insert(listing.entries[i].dosName);
      else
        place.marked.erase(listing.entries[i].dosName);
    }
    ListingChoice picked;
    picked.entry = page.entryAt(choice);
    place.barEntry = picked.entry ? listing.entries[*picked.entry].dosName : Text();
    if (routineKeys.outcome() == Outcome::Back) return picked;
    if (routineKeys.outcome() == Outcome::Delete) {
      picked.action = ListingAction::Delete;
      return picked;
    }
    if (choice == page.previousRow() && page.previous) {
      --place.page;
      place.barEntry = kNextName;
      continue;
    }
    if (choice == page.nextRow() && page.next) {
      ++place.page;
      place.barEntry = kPreviousName;
      continue;
    }
    if (picked.entry) picked.action = ListingAction::Open;
    return picked;
  }
}

std::vector<size_t> markedEntries(const DirectoryEntries& listing, const ListingPlace& place) {
  std::vector<size_t> marked;
  for (size_t i = 0; i < listing.entries.size(); ++i)
    if (place.marked.count(listing.entries[i].dosName)) marked.push_back(i);
  return marked;
}

Text directoryPart(const Text& fileSpec) {
  size_t end = fileSpec.find_last_of("\\/:");
  return end == Text::npos ? Text() : fileSpec.substr(0, end + 1);
}

Text groupedDigits(long long value) {
  Text digits = std::to_string(value < 0 ? -value : value);
  for (long at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return value < 0 ? "-" + digits : digits;
}

}  // namespace browser
