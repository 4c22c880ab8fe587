// The table of directory entries that a scan fills.
#include "biosutil.h"

namespace lxorb {

FileTable::FileTable(int16_t highestRow)
    : highestRow_(highestRow < 0 ? 0 : highestRow), cells_(static_cast<size_t>(highestRow_ + 1) * kColumns) {}

Text& FileTable::cell(int16_t row, int16_t column) {
  if (row < 0 || row > highestRow_ || column < 0 || column >= kColumns)
    errorStop(StopKind::InvalidArgument, "file table cell");
  return cells_[static_cast<size_t>(row) * kColumns + static_cast<size_t>(column)];
}

const Text& FileTable::cell(int16_t row, int16_t column) const {
  return const_cast<FileTable*>(this)->cell(row, column);
}

}  // namespace lxorb
