#include "platform/hardware/mouse.h"

#include <algorithm>

#include "platform/hardware/console.h"

namespace pc {

void Mouse::moveTo(int row, int column) {
  row = std::clamp(row, 1, Console::kRows);
  column = std::clamp(column, 1, Console::kColumns);
  x_ = static_cast<uint16_t>((column - 1) * kCellSize);
  y_ = static_cast<uint16_t>((row - 1) * kCellSize);
}

void Mouse::report(int button, bool pressed, int row, int column) {
  moveTo(row, column);
  if (button < 0 || button >= kButtons) return;
  const auto bit = static_cast<uint16_t>(1u << button);
  buttons_ = static_cast<uint16_t>(pressed ? (buttons_ | bit) : (buttons_ & ~bit));
  Counted& counted = pressed ? presses_[static_cast<size_t>(button)] : releases_[static_cast<size_t>(button)];
  if (counted.count < 0xFFFF) ++counted.count;
  counted.x = x_;
  counted.y = y_;
}

Mouse::Counted Mouse::takePresses(int button) {
  if (button < 0 || button >= kButtons) return {};
  Counted taken = presses_[static_cast<size_t>(button)];
  presses_[static_cast<size_t>(button)].count = 0;
  return taken;
}

Mouse::Counted Mouse::takeReleases(int button) {
  if (button < 0 || button >= kButtons) return {};
  Counted taken = releases_[static_cast<size_t>(button)];
  releases_[static_cast<size_t>(button)].count = 0;
  return taken;
}

void Mouse::reset() { *this = Mouse(); }

void Mouse::show() {
  if (shown_ < 0) ++shown_;
}

void Mouse::hide() { --shown_; }

}  // namespace pc
