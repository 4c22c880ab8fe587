#pragma once
// Where the bar of a pick list and the window of the text viewer stand,
// followed key by key as the routines move them (PickFromList and
// ViewTextLines in keyboard mode), so that keys arranged around a routine
// can be chosen from where it will be once it has read the keys given
// before. Keys that do not move a routine change nothing here.
#include <cstdint>

#include "routine_keys.h"

namespace browser {

// PickFromList: item g under the bar, on row h of the window, whose first
// item is l (all from 1).
class PickListPosition {
 public:
  // `height` as the routine cuts it: at most `items`.
  PickListPosition(int16_t items, int16_t height);

  int16_t item() const { return item_; }
  int16_t items() const { return items_; }
  int16_t height() const { return height_; }
  void follow(const Key& key);
  PickListPosition after(const Key& key) const {
    PickListPosition moved = *this;
    moved.follow(key);
    return moved;
  }

 private:
  int16_t items_, height_;
  int16_t item_ = 1, row_ = 1, top_ = 1;
};

// ViewTextLines in keyboard mode: the line m shown on the window's first row.
class ViewerPosition {
 public:
  ViewerPosition(long lines, long height, long top = 1);

  long top() const { return top_; }
  long lastTop() const { return lines_ - height_ + 1; }
  void follow(const Key& key);

 private:
  long lines_, height_;
  long top_ = 1;
};

}  // namespace browser
