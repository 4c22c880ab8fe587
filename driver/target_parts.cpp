#include "target_parts.h"

#include <algorithm>
#include <limits>

using namespace lxorb;

namespace {

constexpr int16_t kTableRows = 255;
constexpr int16_t kLargestTable = std::numeric_limits<int16_t>::max();
constexpr size_t kAttributeOffset = 21;

// The entries the filter letters "DAN" admit: a directory, the archive bit,
// or no attribute bit at all.
bool taken(int attributes) { return attributes == 0 || (attributes & 0x30) != 0; }

}  // namespace

bool TargetParts::next(FileTable& table, int16_t& entryCount) {
  if (started_ && !more_) return false;
  if (!started_)
    scanFirst(table, entryCount);
  else
    scanAfter(table, entryCount);
  started_ = true;
  more_ = table.entriesLeftOut > 0;
  if (entryCount > 0) lastName_ = text::trimRight(table.cell(entryCount, 0));
  return true;
}

// A table of 255 rows, or, when more entries match, one with a row for each
// (scanned again while the directory grows), up to the largest table.
void TargetParts::scanFirst(FileTable& table, int16_t& entryCount) {
  int32_t rows = kTableRows;
  for (;;) {
    table = FileTable(static_cast<int16_t>(rows));
    Text spec = searchSpec_;
    ScanDirectory(spec, table, "DAN", entryCount);
    if (table.entriesLeftOut == 0 || rows == kLargestTable) return;
    rows = std::min<int32_t>(kLargestTable, rows + table.entriesLeftOut);
  }
}

// The entries after the last row's name, as the scan would write their rows
// (the name, date, time and size columns, which the run reads).
void TargetParts::scanAfter(FileTable& table, int16_t& entryCount) {
  table = FileTable(kLargestTable);
  entryCount = 0;
  Text buffer;
  int16_t done = 0;
  FindFirstEntry(searchSpec_, buffer, done, kSearchAll);
  for (; done == 0; FindNextEntry(searchSpec_, buffer, done, kSearchAll)) {
    if (!taken(text::code(buffer[kAttributeOffset]))) continue;
    DirEntry entry;
    DecodeDirEntry(buffer, entry);
    if (text::trimRight(entry.name) <= lastName_) continue;
    if (entryCount == table.highestRow()) {
      ++table.entriesLeftOut;
      continue;
    }
    ++entryCount;
    table.cell(entryCount, 0) = entry.name;
    table.cell(entryCount, 1) = entry.date;
    table.cell(entryCount, 2) = entry.time;
    table.cell(entryCount, 3) = text::signedDigits(entry.size);
  }
}
