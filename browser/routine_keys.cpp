#include "routine_keys.h"

#include <cstdlib>

#include "biosutil.h"
#include "platform/guest/pc.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kMouseInterrupt = 0x33;

}  // namespace

Key keys::extended(int16_t scan) { return Key{'\0', static_cast<char>(scan)}; }

std::vector<Key> keys::repeated(const Key& key, long times) {
  return std::vector<Key>(static_cast<size_t>(times > 0 ? times : 0), key);
}

bool startMouse() {
  int16_t intNo = kMouseInterrupt;
  DosRegs regs;
  regs.ax = 0x0000;
  CallInterrupt(intNo, regs, regs);
  return regs.ax == -1;
}

RoutineKeys::RoutineKeys() {
  pc::setPollHook([this](const Key& key) { return hook(key); });
}

RoutineKeys::~RoutineKeys() { pc::setPollHook(nullptr); }

RoutineKeys& RoutineKeys::typeAhead(const std::vector<Key>& keys) {
  typedAhead_.insert(typedAhead_.end(), keys.begin(), keys.end());
  return *this;
}

RoutineKeys& RoutineKeys::translate(const Key& key, std::vector<Key> given, Outcome outcome) {
  translations_[key] = {std::move(given), outcome};
  return *this;
}

RoutineKeys& RoutineKeys::onClick(ClickHandler handler) {
  clickHandler_ = std::move(handler);
  return *this;
}

RoutineKeys& RoutineKeys::onKey(KeyHandler handler) {
  keyHandler_ = std::move(handler);
  return *this;
}

RoutineKeys& RoutineKeys::onGiven(KeyObserver observer) {
  observer_ = std::move(observer);
  return *this;
}

void RoutineKeys::give(const std::vector<Key>& keys, std::vector<Key>& given) const {
  for (const Key& key : keys) {
    given.push_back(key);
    if (observer_) observer_(key);
  }
}

std::vector<Key> RoutineKeys::hook(const Key& key) {
  std::vector<Key> given;
  std::vector<Key> ahead;
  ahead.swap(typedAhead_);
  give(ahead, given);
  // A click is read from the screen as it is: after the keys typed ahead.
  if (ahead.empty()) give(clicks(), given);
  if (keyHandler_) {
    Outcome outcome = Outcome::None;
    if (std::optional<std::vector<Key>> handled = keyHandler_(key, outcome)) {
      if (outcome != Outcome::None) outcome_ = outcome;
      give(*handled, given);
      return given;
    }
  }
  if (key.empty()) return given;
  auto it = translations_.find(key);
  if (it == translations_.end()) {
    give({key}, given);
    return given;
  }
  if (it->second.second != Outcome::None) outcome_ = it->second.second;
  give(it->second.first, given);
  return given;
}

// The presses of the left button since the last poll (INT 33h 05h), at the
// place of the last one when several came together.
std::vector<Key> RoutineKeys::clicks() {
  if (!clickHandler_) return {};
  int16_t intNo = kMouseInterrupt;
  DosRegs regs;
  regs.ax = 0x0005;
  regs.bx = 0;  // the left button
  CallInterrupt(intNo, regs, regs);
  if (regs.bx == 0) return {};
  constexpr int16_t kCell = 8;
  Outcome outcome = Outcome::None;
  const Click click{static_cast<int16_t>(regs.dx / kCell + 1), static_cast<int16_t>(regs.cx / kCell + 1), regs.bx};
  std::vector<Key> given = clickHandler_(click, outcome);
  if (outcome != Outcome::None) outcome_ = outcome;
  return given;
}

int16_t barRow(int16_t firstRow, int16_t lastRow, int16_t column) {
  for (int16_t row = firstRow; row <= lastRow; ++row)
    if (pc::console::attributeAt(row, column) == kHighlightAttribute) return row;
  return 0;
}

std::vector<Key> clickInRows(const Click& click, int16_t firstRow, int16_t lastRow, int16_t leftColumn,
                             int16_t rightColumn, bool chooses) {
  const int16_t row = click.row;
  if (row < firstRow || row > lastRow || click.column < leftColumn || click.column > rightColumn) return {};
  const int16_t bar = barRow(firstRow, lastRow, leftColumn);
  if (bar == 0) return {};
  std::vector<Key> given = keys::repeated(row > bar ? keys::kDown : keys::kUp, std::abs(row - bar));
  if (chooses || row == bar || click.isDouble()) given.push_back(keys::kEnter);
  return given;
}

std::vector<Key> clickOnButtons(const Click& click, int16_t top, int16_t left, const Text& words) {
  const auto barRow = static_cast<int16_t>(top + 1);
  if (click.row != barRow) return {};
  const int16_t column = click.column;
  // Each button is " word", two blanks apart, from two columns right of the
  // frame; the selected one is highlighted.
  int16_t start = static_cast<int16_t>(left + 2), button = 0, clicked = 0, selected = 0;
  for (size_t at = 0; at < words.size();) {
    size_t end = std::min(words.find(' ', at), words.size());
    ++button;
    auto width = static_cast<int16_t>(end - at + 1);
    if (column >= start && column < start + width) clicked = button;
    if (pc::console::attributeAt(barRow, start) == kHighlightAttribute) selected = button;
    start = static_cast<int16_t>(start + width + 2);
    at = end + 1;
  }
  if (clicked == 0 || selected == 0) return {};
  std::vector<Key> given =
      keys::repeated(clicked > selected ? keys::kRight : keys::kLeft, std::abs(clicked - selected));
  given.push_back(keys::kEnter);
  return given;
}

}  // namespace browser
