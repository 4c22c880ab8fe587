#pragma once
// The entries of the target that the run takes (directories, archive-bit
// entries and entries without any attribute bit), in parts of one file table
// each: the first as the directory scan gives it (255 rows, or one sized to
// every match), and while entries were left out of the largest table, the
// entries after the last row's name (DOS order is name order) in tables of
// their own. However many match, every one is in a part.
#include <cstdint>

#include "base/basic_text.h"
#include "biosutil.h"

class TargetParts {
 public:
  explicit TargetParts(const lxorb::Text& searchSpec) : searchSpec_(searchSpec) {}

  // The next part into `table` (rows 1 to `entryCount`); false when none is left.
  bool next(lxorb::FileTable& table, int16_t& entryCount);

 private:
  void scanFirst(lxorb::FileTable& table, int16_t& entryCount);
  void scanAfter(lxorb::FileTable& table, int16_t& entryCount);

  lxorb::Text searchSpec_;
  bool started_ = false;
  bool more_ = false;     // the last part left entries out
  lxorb::Text lastName_;  // of the last part's last row, without its blanks
};
