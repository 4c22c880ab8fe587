#pragma once
// The tables the browser lists: row 1 is the way back (a name no DOS entry
// can have, since DOS names hold no "<"), the rows after it the entries of a
// directory scan, in the order DOS returns them.
#include <cstdint>
#include <vector>

#include "biosutil.h"

namespace browser {

constexpr int16_t kBackRow = 1;
inline const Text kBackName = "<Main menu>";

// Filter letters: every entry but the volume label; files only.
inline const Text kEntriesFilter = "RHSDAN";
inline const Text kFilesFilter = "RHSAN";

struct DirectoryListing {
  FileTable table{255};
  int16_t entries = 0;      // rows 2 to entries + 1 hold them
  int32_t leftOut = 0;      // admitted entries that found no row
  Text searched;            // the file spec as the scan completed it
};

// Listing formats of ShowDirectoryListing.
namespace format {
constexpr int16_t kNames = 0, kSizes = 1, kDates = 2, kAttributes = 3;
}

struct ListingChoice {
  int16_t row = kBackRow;
  Text marks;  // one "0"/"1" per row
};

// Shows the listing in a pick list below a line naming what was scanned, with
// the key hints, and returns the row chosen with Enter and the marks. The box
// stays on the screen.
ListingChoice showListing(const DirectoryListing& listing, int16_t listingFormat, bool marking);

// Scans `fileSpec` (empty: the current directory) under `filter`.
DirectoryListing scanListing(const Text& fileSpec, const Text& filter);

// The entry name of a row without its padding blanks.
Text entryName(const FileTable& table, int16_t row);
bool isDirectory(const FileTable& table, int16_t row);

// The rows that the marks of a listing mark, the back row left out.
std::vector<int16_t> markedRows(const Text& marks);

// The directory part of a file spec ("C:\DOCS\" of "C:\DOCS\*.TXT", "" of "*.TXT").
Text directoryPart(const Text& fileSpec);

}  // namespace browser
