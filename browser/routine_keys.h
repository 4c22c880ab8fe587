#pragma once
// Keys arranged around a library routine while it runs: keys typed ahead of
// the user's (to put its bar where the user left it), keys of the user turned
// into the routine's own (Esc into Enter, say, with what the user meant kept
// as the outcome), and clicks of the mouse turned into keys. The routine
// itself reads its keys as ever; the arrangement ends with the object. One
// arrangement is in force at a time: a routine's, for as long as it runs.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// What a user's key meant, beyond the key the routine was given.
enum class Outcome { None, Back, Delete, View, Move };

// Keys in the form a key poll gives them: a character, or code 0 and the
// scan code of an extended key.
using Key = Text;
namespace keys {
Key extended(int16_t scan);
inline const Key kEnter = "\r", kEsc = "\x1b", kSpace = " ";
inline const Key kUp = extended(key::kUp), kDown = extended(key::kDown), kLeft = extended(key::kLeft),
                 kRight = extended(key::kRight), kHome = extended(key::kHome), kEnd = extended(key::kEnd),
                 kPgUp = extended(key::kPgUp), kPgDn = extended(key::kPgDn), kIns = extended(key::kIns),
                 kDel = extended(key::kDel), kF3 = extended(key::kF3), kF8 = extended(key::kF8),
                 kF10 = extended(key::kF10);
inline Key character(char c) { return Key(1, c); }
std::vector<Key> repeated(const Key& key, long times);
}  // namespace keys

// Asks the mouse driver to report the mouse (INT 33h 00h); true when there is one.
bool startMouse();

// Left-button presses on a screen cell, as one poll of the mouse found them:
// more than one press means the user clicked again before the program looked,
// as a double click does.
struct Click {
  int16_t row = 0, column = 0;
  int16_t presses = 1;
  bool isDouble() const { return presses > 1; }
};

class RoutineKeys {
 public:
  // A click of the left button: the keys it stands for, and what it meant.
  using ClickHandler = std::function<std::vector<Key>(const Click& click, Outcome& outcome)>;
  // Called on every poll with the user's key (empty when none waits): the
  // keys the routine is to read instead, and what they meant; nothing leaves
  // the key to the translations.
  using KeyHandler = std::function<std::optional<std::vector<Key>>(const Key& key, Outcome& outcome)>;
  // Told of each key the routine is given, in order, as it is given.
  using KeyObserver = std::function<void(const Key& key)>;

  RoutineKeys();
  ~RoutineKeys();
  RoutineKeys(const RoutineKeys&) = delete;
  RoutineKeys& operator=(const RoutineKeys&) = delete;

  // Keys the routine reads before any of the user's.
  RoutineKeys& typeAhead(const std::vector<Key>& keys);
  // The user's `key` reaches the routine as `given`; `outcome` is noted.
  RoutineKeys& translate(const Key& key, std::vector<Key> given, Outcome outcome = Outcome::None);
  RoutineKeys& onClick(ClickHandler handler);
  RoutineKeys& onKey(KeyHandler handler);
  RoutineKeys& onGiven(KeyObserver observer);

  // The outcome of the last translated key or click that had one.
  Outcome outcome() const { return outcome_; }

 private:
  std::vector<Key> hook(const Key& key);
  std::vector<Key> clicks();
  void give(const std::vector<Key>& keys, std::vector<Key>& given) const;

  std::vector<Key> typedAhead_;
  std::map<Key, std::pair<std::vector<Key>, Outcome>> translations_;
  ClickHandler clickHandler_;
  KeyHandler keyHandler_;
  KeyObserver observer_;
  Outcome outcome_ = Outcome::None;
};

// Where the bar stands in a list or menu: the row (of rows first to last) whose
// cell in `column` has the highlight attribute; 0 when none has.
int16_t barRow(int16_t firstRow, int16_t lastRow, int16_t column);

// Keys for a click in a list or bar menu whose rows are firstRow to lastRow
// between the columns: Up or Down to the row clicked; a click on the bar's
// row, a double click (or, with `chooses`, any click) chooses it with Enter
// too. Nothing for a click elsewhere.
std::vector<Key> clickInRows(const Click& click, int16_t firstRow, int16_t lastRow, int16_t leftColumn,
                             int16_t rightColumn, bool chooses);

// Keys for a click on a SelectButton bar of `words` whose box's top-left
// corner is (top, left): from the highlighted button to the one clicked,
// then Enter.
std::vector<Key> clickOnButtons(const Click& click, int16_t top, int16_t left, const Text& words);

}  // namespace browser
