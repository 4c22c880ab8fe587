#include "directory_listing.h"

#include <algorithm>

#include "host_directory.h"
#include "local_time_text.h"
#include "platform/guest/pc.h"
#include "routine_keys.h"
#include "routine_positions.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kTop = 3, kMostRows = 19;  // the box ends on row 23 at most
constexpr size_t kNarrowestName = 12, kWidestList = 72, kWidestHeading = kScreenColumns - 2;
constexpr size_t kNarrowestSize = 13, kAttributeWidth = 6, kGap = 2;
// Letters typed further apart than this start a new quick search.
constexpr float kQuickSearchPause = 1.0f;

Text formatTitle(int16_t listingFormat) {
  switch (listingFormat) {
    case format::kSizes: return "[FileName  -  Size]";
    case format::kDates: return "[FileName  -  Size  -  Date  -  Time]";
    case format::kAttributes: return "[FileName  -  Size  -  Date  -  Time  -  Attr]";
    default: return "[FileName]";
  }
}

// The widths of a listing's columns in its format.
struct Columns {
  int16_t format = format::kNames;
  size_t name = kNarrowestName, size = kNarrowestSize, date = 0, time = 0;

  // The columns after the name.
  size_t rest() const {
    switch (format) {
      case format::kSizes: return kGap + size;
      case format::kDates: return 3 * kGap + size + date + time;
      case format::kAttributes: return 4 * kGap + size + date + time + kAttributeWidth;
      default: return 0;
    }
  }
  size_t row() const { return name + rest(); }
};

// A file's size in full, grouped in threes (the size column is as wide as
// the widest).
Text sizeText(const DirectoryEntry& entry) {
  return entry.isDirectory() ? Text("<DIR>") : groupedDigits(static_cast<long long>(entry.size));
}

// The name column holds the longest full name, within what the screen allows.
Columns columnsOf(const DirectoryEntries& listing, int16_t listingFormat) {
  Columns columns;
  columns.format = listingFormat;
  const bool dated = listingFormat == format::kDates || listingFormat == format::kAttributes;
  for (const DirectoryEntry& entry : listing.entries) {
    columns.name = std::max(columns.name, entry.fullName().size());
    columns.size = std::max(columns.size, sizeText(entry).size());
    if (!dated) continue;
    columns.date = std::max(columns.date, localDate(entry.written).size());
    columns.time = std::max(columns.time, localTime(entry.written).size());
  }
  columns.name = std::min(columns.name, kWidestList - columns.rest());
  return columns;
}

Text entryRow(const DirectoryEntry& entry, const Columns& columns) {
  Text row = text::field(entry.shownName(columns.name), columns.name);
  if (columns.format < format::kSizes || columns.format > format::kAttributes) return row;
  const Text gap = text::spaces(kGap);
  row += gap + text::right(text::spaces(columns.size) + sizeText(entry), static_cast<long>(columns.size));
  if (columns.format >= format::kDates)
    row += gap + text::field(localDate(entry.written), columns.date) + gap +
           text::right(text::spaces(columns.time) + localTime(entry.written), static_cast<long>(columns.time));
  if (columns.format == format::kAttributes) row += gap + attributeTextOf(entry.attributes);
  return row;
}

// One page of the listing as pick-list rows: the back row, the row to the
// page before, the entries, the row to the page after.
struct Page {
  size_t number = 0;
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

size_t pageCount(const DirectoryEntries& listing) {
  return std::max<size_t>(1, (listing.entries.size() + kPageEntries - 1) / kPageEntries);
}

Page pageOf(const DirectoryEntries& listing, size_t page, const Columns& columns) {
  Page shown;
  shown.number = page;
  shown.first = std::min(page * kPageEntries, listing.entries.size());
  shown.end = std::min(shown.first + kPageEntries, listing.entries.size());
  shown.previous = page > 0;
  shown.next = shown.end < listing.entries.size();
  shown.items.push_back(text::field(kBackName, columns.row()));
  if (shown.previous) shown.items.push_back(text::field(kPreviousName, columns.row()));
  for (size_t i = shown.first; i < shown.end; ++i) shown.items.push_back(entryRow(listing.entries[i], columns));
  if (shown.next) shown.items.push_back(text::field(kNextName, columns.row()));
  return shown;
}

// The row the bar starts on: the place's entry, else the first entry that
// is not the way up, else the way up, else the way back.
int16_t startRow(const DirectoryEntries& listing, const Page& page, const ListingPlace& place) {
  if (place.barEntry == kBackName) return 1;
  if (place.barEntry == kPreviousName && page.previous) return page.previousRow();
  if (place.barEntry == kNextName && page.next) return page.nextRow();
  std::optional<int16_t> first, up;
  for (size_t i = page.first; i < page.end; ++i) {
    const Text& name = listing.entries[i].dosName;
    if (name == place.barEntry) return page.rowOf(i);
    if (name == "..")
      up = up.value_or(page.rowOf(i));
    else
      first = first.value_or(page.rowOf(i));
  }
  return first.value_or(up.value_or(1));
}

// Keys that put the marks of the place back on the page (the pick list
// starts without any) and the bar on its row.
std::vector<Key> keysToRestore(const DirectoryEntries& listing, const Page& page, const ListingPlace& place) {
  std::vector<Key> typed;
  int16_t at = 1;
  auto moveTo = [&](int16_t row) {
    std::vector<Key> moves = keys::repeated(row > at ? keys::kDown : keys::kUp, std::abs(row - at));
    typed.insert(typed.end(), moves.begin(), moves.end());
    at = row;
  };
  for (size_t i = page.first; i < page.end; ++i) {
    if (!place.marked.count(listing.entries[i].dosName)) continue;
    moveTo(page.rowOf(i));
    typed.push_back(keys::kSpace);
  }
  moveTo(startRow(listing, page, place));
  return typed;
}

// What was searched and the host directory it is, and how many entries.
void showHeading(const DirectoryEntries& listing, const Page& page) {
  Text counts = "  -  " + countOf(static_cast<long>(listing.entries.size()), "entry", "entries");
  if (page.previous || page.next)
    counts += ", " + std::to_string(page.first + 1) + " to " + std::to_string(page.end) + " shown";
  Text host = hostDirectoryOf(directoryPart(listing.searched));
  Text heading = listing.searched + counts;
  const size_t room = kWidestHeading - std::min(kWidestHeading, heading.size() + 4);
  constexpr size_t kShortestHost = 12;
  if (!host.empty() && room >= kShortestHost) {
    if (host.size() > room) host = "..." + host.substr(host.size() - (room - 3));
    heading = host + "  (" + listing.searched + ")" + counts;
  }
  showCentredLine(2, heading);
}

Text keyHints(const ListingLook& look) {
  return look.marking ? "Enter open  F3 view  Space mark  Del delete  letters: find  Esc F10 back"
                      : "Enter open  F3 view  letters: find  Esc F10 back";
}

// The letters typed for a quick search so far, and when the last came; kept
// while the listing moves to another page.
struct TypedName {
  Text letters;
  float lastAt = 0;
};

// The listing's keys beyond those of the pick list, chosen from where the
// bar will be once the pick list has read the keys given before: movements
// that leave the page go to the entry on the page before or after, F3 views
// a file, typed letters find the next entry whose name starts with them.
class ListingKeys {
 public:
  ListingKeys(const DirectoryEntries& listing, const Page& page, const Columns& columns, int16_t height,
              TypedName& typed)
      : listing_(listing), page_(page), columns_(columns), position_(page.count(), height), typed_(typed) {}

  void follow(const Key& key) { position_.follow(key); }

  std::optional<std::vector<Key>> handle(const Key& key, Outcome& outcome) {
    if (key.empty()) return std::nullopt;
    if (key.size() == 1 && text::code(key[0]) > ' ' && text::code(key[0]) != 127) return findTyped(key, outcome);
    typed_.letters.clear();
    if (key == keys::kF3) {
      std::optional<size_t> entry = page_.entryAt(position_.item());
      if (entry && !listing_.entries[*entry].isDirectory()) {
        outcome = Outcome::View;
        return std::vector<Key>{keys::kEnter};
      }
      SoundChime();
      return std::vector<Key>{};
    }
    if (key == keys::kHome && page_.previous) return jumpToRow(0, outcome);
    if (key == keys::kEnd && page_.next) return jumpToRow(listing_.entries.size(), outcome);
    if (key == keys::kDown || key == keys::kUp || key == keys::kPgDn || key == keys::kPgUp) {
      const int16_t lands = position_.after(key).item();
      if (lands != page_.nextRow() && lands != page_.previousRow()) return std::nullopt;
      if (key == keys::kDown && position_.item() == 1) return std::vector<Key>{keys::kDown, keys::kDown};
      const long step = key == keys::kDown   ? 1
                        : key == keys::kUp   ? -1
                        : key == keys::kPgDn ? position_.height()
                                             : -position_.height();
      long row = std::clamp<long>(globalRow() + step, 0, static_cast<long>(listing_.entries.size()));
      return jumpToRow(static_cast<size_t>(row), outcome);
    }
    return std::nullopt;
  }

  // Where a jump to another page goes, when a key asked for one.
  const std::optional<std::pair<size_t, Text>>& jump() const { return jump_; }

 private:
  // The bar's row in the whole listing: 0 the way back, entry i on row i + 1;
  // the rows to other pages count as the entry beside them.
  long globalRow() const {
    const int16_t item = position_.item();
    if (std::optional<size_t> entry = page_.entryAt(item)) return static_cast<long>(*entry) + 1;
    if (item == page_.previousRow()) return static_cast<long>(page_.first) + 1;
    if (item == page_.nextRow()) return static_cast<long>(page_.end);
    return 0;
  }

  // The pick list leaves with Enter; the listing comes back with the bar on
  // the row, or moves there itself when it is on this page.
  std::optional<std::vector<Key>> jumpToRow(size_t row, Outcome& outcome) {
    const std::optional<size_t> entry = row == 0 ? std::nullopt : std::optional<size_t>(row - 1);
    const size_t page = entry ? *entry / kPageEntries : 0;
    if (page == page_.number) {
      const int16_t target = entry ? page_.rowOf(*entry) : 1;
      const int16_t from = position_.item();
      return keys::repeated(target > from ? keys::kDown : keys::kUp, std::abs(target - from));
    }
    jump_ = {page, entry ? listing_.entries[*entry].dosName : kBackName};
    outcome = Outcome::Move;
    return std::vector<Key>{keys::kEnter};
  }

  bool startsWith(size_t entry, const Text& sought) const {
    const Text name = text::upper(listing_.entries[entry].shownName(columns_.name));
    return name.compare(0, sought.size(), sought) == 0;
  }

  // The first entry from `start` on, round to the start, whose name begins
  // with `sought` (capitals).
  std::optional<size_t> findFrom(size_t start, const Text& sought) const {
    const size_t count = listing_.entries.size();
    for (size_t k = 0; k < count; ++k)
      if (startsWith((start + k) % count, sought)) return (start + k) % count;
    return std::nullopt;
  }

  // Letters typed together are one name to find, from the entry under the
  // bar on; the same letter again goes on to the next entry that starts with
  // it. A letter that leads nowhere chimes and is forgotten.
  std::optional<std::vector<Key>> findTyped(const Key& key, Outcome& outcome) {
    const float now = pc::timer();
    if (now - typed_.lastAt > kQuickSearchPause || now < typed_.lastAt) typed_.letters.clear();
    typed_.lastAt = now;
    if (listing_.entries.empty()) {
      SoundChime();
      return std::vector<Key>{};
    }
    // The entry under the bar, and the one after it; the way back comes before the first.
    const long row = globalRow();
    const size_t here = row > 0 ? static_cast<size_t>(row - 1) : 0;
    const size_t after = row > 0 ? (here + 1) % listing_.entries.size() : 0;
    Text sought = text::upper(typed_.letters + key);
    std::optional<size_t> found = findFrom(typed_.letters.empty() ? after : here, sought);
    const bool oneLetterAgain = sought.find_first_not_of(sought[0]) == Text::npos;
    if (!found && oneLetterAgain) {
      sought = sought.substr(0, 1);
      found = findFrom(after, sought);
    }
    if (!found) {
      SoundChime();
      return std::vector<Key>{};
    }
    typed_.letters = sought;
    return jumpToRow(*found + 1, outcome);
  }

  const DirectoryEntries& listing_;
  const Page& page_;
  const Columns& columns_;
  PickListPosition position_;
  TypedName& typed_;
  std::optional<std::pair<size_t, Text>> jump_;
};

}  // namespace

ListingChoice showListing(const DirectoryEntries& listing, const ListingLook& look, ListingPlace& place) {
  const Columns columns = columnsOf(listing, look.format);
  const size_t pages = pageCount(listing);
  TypedName typed;
  for (;;) {
    place.page = std::min(place.page, pages - 1);
    Page page = pageOf(listing, place.page, columns);
    clearWorkArea();
    showHeading(listing, page);
    showKeyHints(keyHints(look));
    const auto rowWidth = static_cast<int16_t>(columns.row());
    int16_t left = centredLeft(static_cast<int16_t>(rowWidth + 6)), height = kMostRows;
    const int16_t count = page.count();
    const int16_t shownRows = std::min(height, count);

    ListingKeys listingKeys(listing, page, columns, height, typed);
    RoutineKeys routineKeys;
    routineKeys.onGiven([&](const Key& key) { listingKeys.follow(key); })
        .onKey([&](const Key& key, Outcome& outcome) { return listingKeys.handle(key, outcome); })
        .typeAhead(keysToRestore(listing, page, place))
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
    place.barEntry = picked.entry ? listing.entries[*picked.entry].dosName : Text(kBackName);
    switch (routineKeys.outcome()) {
      case Outcome::Back: return picked;
      case Outcome::Delete: picked.action = ListingAction::Delete; return picked;
      case Outcome::View: picked.action = ListingAction::View; return picked;
      case Outcome::Move:
        place.page = listingKeys.jump()->first;
        place.barEntry = listingKeys.jump()->second;
        continue;
      default: break;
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
