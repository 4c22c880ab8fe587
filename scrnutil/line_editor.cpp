// A one-line editor: a labelled field of fixed width between two markers, with
// insert and overwrite mode, moves and deletes by character, word and line end.
//
// The working text is kept with s - 1 fill blanks in front of it, so that its
// character k stands in screen column k; it is either empty or at least s - 1
// characters long. The cursor column x is where the next character goes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/guest/pc.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

constexpr char kOpeningMarker = 16;  // right-pointing triangle
constexpr char kClosingMarker = 17;  // left-pointing triangle

class LineEditor {
 public:
  LineEditor(int16_t row, int16_t fieldStart, int16_t width, Text working)
      : row_(row),
        start_(fieldStart),
        end_(static_cast<int16_t>(fieldStart + width - 1)),
        working_(std::move(working)) {
    cursor_ = working_.empty() ? start_ : atMostLastColumn(static_cast<int>(working_.size()) + 1);
  }

  // Edits until Enter; returns the field text without its fill blanks.
  Text run() {
    for (;;) {
      pc::console::locate(row_, cursor_);
      if (insert_)
        pc::console::setCursorShape(6, 7);
      else
        pc::console::setCursorShape(1, 7);
      pc::console::showCursor(true);
      const Text key = pc::waitKey();
      pc::console::showCursor(false);
      pc::console::setCursorShape(6, 7);
      if (key.size() == 1 && text::code(key[0]) >= key::kSpace) {
        type(key[0]);
      } else if (key.size() == 2) {
        extendedKey(text::code(key[1]));
      } else if (controlKey(text::code(key[0]))) {
        return working_.empty() ? Text() : text::mid(working_, start_);
      }
    }
  }

 private:
  // The cursor never goes past the last column of the screen.
  static int16_t atMostLastColumn(int column) {
    return static_cast<int16_t>(std::min(column, static_cast<int>(kScreenColumns)));
  }

  int length() const { return static_cast<int>(working_.size()); }
  Text fieldText() const { return text::mid(working_, start_); }

  void printAt(int16_t column, const Text& text) const {
    pc::console::locate(row_, column);
    pc::console::print(text);
  }

  void refuse() const { SoundChime(); }

  void type(char typed) {
    if (cursor_ < start_ || cursor_ > end_) return refuse();
    if (length() < cursor_) {
      working_ += text::spaces(cursor_ - 1 - length());
      working_ += typed;
      printAt(cursor_, Text(1, typed));
    } else if (!insert_) {
      working_[static_cast<size_t>(cursor_ - 1)] = typed;
      printAt(cursor_, Text(1, typed));
    } else {
      if (length() >= end_) return refuse();
      working_.insert(static_cast<size_t>(cursor_ - 1), 1, typed);
      showField();
    }
    cursor_ = atMostLastColumn(cursor_ + 1);
  }

  void clear() {
    working_.clear();
    cursor_ = start_;
    printAt(start_, text::spaces(end_ - start_ + 1));
  }

  void showField() {
    if (working_.empty()) return clear();
    printAt(start_, fieldText());
    pc::console::print(text::spaces(end_ - length()));
  }

  // The field position (from 1) of the first blank at or after `from`, up to
  // the field text's second-last character; 0 when there is none.
  long blankForward(long from) const {
    const Text field = fieldText();
    if (field.empty()) return 0;
    const Text searched = text::left(field, static_cast<long>(field.size()) - 1);
    return from <= static_cast<long>(searched.size()) ? text::find(from, searched, " ") : 0;
  }

  // The field position of the last blank at or before `from`; 0 when none.
  long blankBackward(long from) const {
    const Text field = fieldText();
    for (long position = std::min(from, static_cast<long>(field.size())); position >= 1; --position)
      if (field[static_cast<size_t>(position - 1)] == ' ') return position;
    return 0;
  }

  void deleteToEnd() {
    working_ = text::left(working_, cursor_ - 1);
    showField();
  }

  // True when the key was Enter.
  bool controlKey(int code) {
    switch (code) {
      case key::kEsc: clear(); break;
      case key::kBackspace:
        if (cursor_ <= start_) {
          refuse();
          break;
        }
        working_.erase(static_cast<size_t>(cursor_ - 2), 1);
        --cursor_;
        showField();
        break;
      case key::kEnter: return true;
      case key::kCtrlD: deleteToEnd(); break;
      case key::kCtrlT: {
        if (length() == 0 || cursor_ > length()) {
          refuse();
          break;
        }
        const long blank = blankForward(cursor_ - start_ + 1);
        if (blank == 0) {
          deleteToEnd();
          break;
        }
        working_.erase(static_cast<size_t>(cursor_ - 1), static_cast<size_t>(start_ + blank - cursor_));
        showField();
        break;
      }
      default: refuse();
    }
    return false;
  }

  void extendedKey(int scan) {
    switch (scan) {
      case key::kLeft:
        if (cursor_ <= start_) return refuse();
        --cursor_;
        break;
      case key::kRight:
        if (cursor_ > length() || cursor_ >= kScreenColumns) return refuse();
        ++cursor_;
        break;
      case key::kIns: insert_ = !insert_; break;
      case key::kDel:
        if (cursor_ < start_ || cursor_ > length()) return refuse();
        working_.erase(static_cast<size_t>(cursor_ - 1), 1);
        showField();
        break;
      case key::kHome:
        if (length() == 0) return refuse();
        cursor_ = start_;
        break;
      case key::kEnd:
        if (length() == 0) return refuse();
        cursor_ = atMostLastColumn(length() + 1);
        break;
      case key::kCtrlLeft: {
        if (length() == 0 || cursor_ - start_ < 2) return refuse();
        const long blank = blankBackward(cursor_ - start_ - 1);
        cursor_ = static_cast<int16_t>(start_ + blank);
        showField();
        break;
      }
      case key::kCtrlRight: {
        if (length() == 0 || cursor_ > length()) return refuse();
        const long blank = blankForward(cursor_ - start_ + 1);
        cursor_ = atMostLastColumn(blank != 0 ? start_ + blank : start_ + static_cast<int>(fieldText().size()));
        showField();
        break;
      }
      default: refuse();
    }
  }

  const int16_t row_;
  const int16_t start_;  // s: the first column of the field
  const int16_t end_;    // e: the last column of the field
  Text working_;
  int16_t cursor_;
  bool insert_ = true;
};

}  // namespace

void EditLine(const int16_t& row, int16_t& column, int16_t& width, const int16_t& foreground, const int16_t& background,
              const Text& label, Text& text) {
  pc::console::setColours(foreground, background);
  const bool editing = width < 0;
  if (editing) width = static_cast<int16_t>(-width);
  const int gap = label.empty() ? 0 : static_cast<int>(label.size()) + 2;
  if (column == 0) column = static_cast<int16_t>(40 - std::floor(static_cast<float>(width + gap) / 2.0f));
  const auto fieldStart = static_cast<int16_t>(column + gap);
  const int fieldEnd = fieldStart + width - 1;

  pc::console::locate(row, column);
  pc::console::print(label);
  pc::console::locate(row, fieldStart - 1);
  pc::console::print(Text(1, kOpeningMarker) + text::spaces(width));
  // A field that ends in the last column has no room for its closing marker.
  if (fieldEnd < kScreenColumns) pc::console::print(Text(1, kClosingMarker));

  Text working;
  if (editing) {
    // A text longer than the field is cut to it: the field shows all that
    // Enter returns.
    const Text given = text::left(text, width);
    pc::console::locate(row, fieldStart);
    pc::console::print(given);
    working = text::spaces(fieldStart - 1) + given;
  }
  text = LineEditor(row, fieldStart, width, std::move(working)).run();
}

}  // namespace lxorb
