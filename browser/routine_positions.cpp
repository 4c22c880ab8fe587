/*
 * Works out where a routine's bar or text window stands by replaying the keys it is given. Only
 * two-character extended keys move anything, and a move past either end stops there. In the pick
 * list, item_ stays equal to top_ + row_ - 1, which paging uses to find the item again.
 */
#include "routine_positions.h"

#include <algorithm>

namespace browser {

namespace {

// The scan code of an extended key; 0 for an ordinary key, which moves nothing.
int16_t scanOf(const Key& key) { return key.size() == 2 ? static_cast<unsigned char>(key[1]) : 0; }

}  // namespace

PickListPosition::PickListPosition(int16_t items, int16_t height) : items_(items), height_(std::min(height, items)) {}

void PickListPosition::follow(const Key& key) {
  switch (scanOf(key)) {
    case key::kDown:
      if (item_ == items_) return;
      ++item_;
      if (++row_ > height_) {
        row_ = height_;
        ++top_;
      }
      return;
    case key::kUp:
      if (item_ == 1) return;
      --item_;
      if (--row_ < 1) {
        row_ = 1;
        --top_;
      }
      return;
    case key::kHome: item_ = row_ = top_ = 1; return;
    case key::kEnd:
      item_ = items_;
      row_ = std::min(items_, height_);
      top_ = static_cast<int16_t>(items_ - row_ + 1);
      return;
    case key::kPgUp:
      top_ = static_cast<int16_t>(std::max(1, top_ - height_));
      item_ = static_cast<int16_t>(top_ + row_ - 1);
      return;
    // The window moves and the bar keeps its row: with 10 items, height 4, top_ 5 and row_ 2, top_
    // stops at 7 and item_ becomes 8.
    case key::kPgDn:
      top_ = static_cast<int16_t>(std::min(items_ - height_ + 1, top_ + height_));
      item_ = static_cast<int16_t>(top_ + row_ - 1);
      return;
    default: return;
  }
}

// Cutting the height to the number of lines keeps lastTop() at 1 when the text is shorter than the
// window.
ViewerPosition::ViewerPosition(long lines, long height, long top)
    : lines_(lines), height_(std::min(height, lines)), top_(top) {}

void ViewerPosition::follow(const Key& key) {
  switch (scanOf(key)) {
    case key::kDown: top_ = std::min(top_ + 1, lastTop()); return;
    case key::kUp: top_ = std::max(top_ - 1, 1L); return;
    case key::kHome: top_ = 1; return;
    case key::kEnd: top_ = lastTop(); return;
    case key::kPgUp: top_ = std::max(top_ - height_, 1L); return;
    case key::kPgDn: top_ = std::min(top_ + height_, lastTop()); return;
    default: return;
  }
}

}  // namespace browser
