#include "directory_listing.h"

#include "window.h"

namespace browser {

DirectoryListing scanListing(const Text& fileSpec, const Text& filter) {
  // One row less than the listing holds: the back row comes first.
  FileTable scanned(254);
  DirectoryListing listing;
  listing.searched = fileSpec;
  ScanDirectory(listing.searched, scanned, filter, listing.entries);
  listing.leftOut = scanned.entriesLeftOut;
  listing.table.cell(kBackRow, 0) = text::field(kBackName, 12);
  for (int16_t row = 1; row <= listing.entries; ++row)
    for (int16_t column = 0; column < FileTable::kColumns; ++column)
      listing.table.cell(static_cast<int16_t>(row + 1), column) = scanned.cell(row, column);
  return listing;
}

ListingChoice showListing(const DirectoryListing& listing, int16_t listingFormat, bool marking) {
  constexpr int16_t kTop = 3, kMostRows = 19;  // the box ends on row 23 at most
  Text heading = listing.searched + "  -  " + countOf(listing.entries, "entry", "entries");
  if (listing.leftOut > 0) heading += ", " + std::to_string(listing.leftOut) + " more not listed";
  showCentredLine(2, heading);
  showKeyHints(kUpDownArrows + " PgUp PgDn Home End move   " +
               (marking ? "Space mark   Enter open, or delete the marked" : "Enter choose"));

  int16_t width = listingFormat == format::kSizes        ? 21
                  : listingFormat == format::kDates      ? 45
                  : listingFormat == format::kAttributes ? 53
                                                         : 14;
  int16_t left = centredLeft(static_cast<int16_t>(width + 6));
  int16_t height = kMostRows;
  ListingChoice picked;
  picked.marks = marking ? "Y" : "";
  ShowDirectoryListing(kTop, left, look::kText, look::kFrame, look::kWindow, look::kListStyle, listingFormat, height,
                       listing.table, picked.row, picked.marks);
  return picked;
}

Text entryName(const FileTable& table, int16_t row) { return text::trimRight(table.cell(row, 0)); }

bool isDirectory(const FileTable& table, int16_t row) { return text::contains(table.cell(row, 4), "D"); }

std::vector<int16_t> markedRows(const Text& marks) {
  std::vector<int16_t> rows;
  for (size_t i = 0; i < marks.size(); ++i) {
    auto row = static_cast<int16_t>(i + 1);  // position k marks table row k
    if (row != kBackRow && marks[i] == '1') rows.push_back(row);
  }
  return rows;
}

Text directoryPart(const Text& fileSpec) {
  size_t end = fileSpec.find_last_of("\\/:");
  return end == Text::npos ? Text() : fileSpec.substr(0, end + 1);
}

}  // namespace browser
