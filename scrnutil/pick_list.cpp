// A framed list with a selection bar and optional marks; Enter chooses.
#include "list_window.h"
#include "platform/guest/pc.h"

namespace lxorb {

namespace {

using list_window::Element;

class PickList {
 public:
  PickList(int16_t top, int16_t left, int16_t textColour, int16_t frameColour, int16_t background, int16_t itemCount,
           int16_t height, int16_t width, const TextList& items)
      : top_(top),
        left_(left),
        textColour_(textColour),
        background_(background),
        count_(itemCount),
        height_(height),
        width_(width),
        items_(items) {
    indicator_.top = top;
    indicator_.column = static_cast<int16_t>(left + width + 4);
    indicator_.colour = frameColour;
    indicator_.background = background;
  }

  // Runs the key loop until Enter; returns the chosen item.
  int16_t choose(bool markingAllowed, Text& marks) {
    showPage(marks);
    for (;;) {
      const Text key = pc::waitKey();
      const int code = text::code(key.back());
      if (code == key::kSpace && markingAllowed) {
        toggleMark(marks);
        showPage(marks);
      } else if (code == key::kEnter) {
        return current_;
      } else if (key.size() != 2) {
        SoundChime();
      } else {
        moveBy(code, marks);
      }
    }
  }

 private:
  void toggleMark(Text& marks) const {
    if (current_ < 1 || static_cast<size_t>(current_) > marks.size())
      errorStop(StopKind::InvalidArgument, "pick list mark");
    char& mark = marks[static_cast<size_t>(current_ - 1)];
    mark = mark == '1' ? '0' : '1';
  }

  // The mark, the item, blanks up to the width, the closing mark.
  Text itemRow(long item, const Text& marks) const {
    const bool marked =
        item >= 1 && static_cast<size_t>(item) <= marks.size() && marks[static_cast<size_t>(item - 1)] == '1';
    const Text& itemText = Element(items_, item, "pick list item");
    return Text(1, marked ? '>' : ' ') + itemText + text::spaces(width_ - static_cast<long>(itemText.size())) +
           Text(1, marked ? '<' : ' ');
  }

  int16_t barRow() const { return static_cast<int16_t>(top_ + bar_); }
  int16_t textColumn() const { return static_cast<int16_t>(left_ + 1); }

  void drawBar(const Text& marks) const {
    WriteDirect(itemRow(current_, marks), barRow(), textColumn(), kHighlightAttribute);
  }
  void removeBar(const Text& marks) const {
    WriteDirect(itemRow(current_, marks), barRow(), textColumn(), ColourAttribute(textColour_, background_));
  }

  void showPage(const Text& marks) {
    for (int16_t k = 1; k <= height_; ++k)
      list_window::PrintText(static_cast<int16_t>(top_ + k), textColumn(), textColour_, background_,
                             itemRow(first_ + k - 1, marks));
    drawBar(marks);
    updateIndicator();
  }

  // The row stands in the same proportion to the height as the current item
  // to the count.
  void updateIndicator() {
    const int index = list_window::IndicatorIndex(indicator_.index, current_, count_, count_);
    int16_t row = 1;
    if (count_ != 1 && !(current_ == 1 && first_ == 1)) {
      const float quotient = static_cast<float>(count_) / static_cast<float>(height_);
      row = list_window::ProportionalRow(current_, quotient, height_);
    }
    indicator_.move(index, row);
  }

  // Scrolls the item area by one line; the freed row gets the current item.
  void scroll(int16_t direction, const Text& marks) const {
    const int16_t areaTop = static_cast<int16_t>(top_ + 1), areaBottom = static_cast<int16_t>(top_ + height_);
    const int16_t areaRight = static_cast<int16_t>(left_ + width_ + 2), lines = 1;
    ScrollWindow(areaTop, textColumn(), areaBottom, areaRight, lines, direction, itemRow(current_, marks));
  }

  void moveBy(int code, const Text& marks) {
    switch (code) {
      case key::kDown:
        if (current_ == count_) return SoundChime();
        removeBar(marks);
        ++current_;
        if (++bar_ > height_) {
          bar_ = height_;
          ++first_;
          scroll(1, marks);
        }
        drawBar(marks);
        return updateIndicator();
      case key::kUp:
        if (current_ == 1) return SoundChime();
        removeBar(marks);
        --current_;
        if (--bar_ < 1) {
          bar_ = 1;
          --first_;
          scroll(-1, marks);
        }
        drawBar(marks);
        return updateIndicator();
      case key::kHome:
        if (current_ == 1) return SoundChime();
        current_ = bar_ = first_ = 1;
        return showPage(marks);
      case key::kEnd:
        if (current_ == count_) return SoundChime();
        current_ = count_;
        if (count_ > height_) {
          bar_ = height_;
          first_ = static_cast<int16_t>(count_ - height_ + 1);
        } else {
          bar_ = count_;
          first_ = 1;
        }
        return showPage(marks);
      case key::kPgUp:
        first_ = static_cast<int16_t>(first_ - height_);
        if (first_ < 1) {
          first_ = 1;
          SoundChime();
        }
        current_ = static_cast<int16_t>(first_ + bar_ - 1);
        return showPage(marks);
      case key::kPgDn:
        first_ = static_cast<int16_t>(first_ + height_);
        if (first_ > count_ - height_ + 1) {
          first_ = static_cast<int16_t>(count_ - height_ + 1);
          SoundChime();
        }
        current_ = static_cast<int16_t>(first_ + bar_ - 1);
        return showPage(marks);
      default: return SoundChime();
    }
  }

  const int16_t top_, left_, textColour_, background_, count_, height_, width_;
  const TextList& items_;
  int16_t current_ = 1;  // the item under the bar
  int16_t bar_ = 1;      // the bar's row in the window
  int16_t first_ = 1;    // the item on the window's first row
  list_window::Indicator indicator_;
};

}  // namespace

void PickFromList(const int16_t& top, const int16_t& left, const int16_t& textColour, const int16_t& frameColour,
                  const int16_t& background, const int16_t& boxStyle, const int16_t& itemCount, int16_t& height,
                  const int16_t& width, const TextList& items, const Text& title, int16_t& choice, Text& marks) {
  const bool markingAllowed = text::upper(marks) == "Y";
  marks = text::repeat(itemCount, '0');
  if (height > itemCount) height = itemCount;
  const int16_t right = static_cast<int16_t>(left + width + 5), bottom = static_cast<int16_t>(top + height + 1);
  list_window::DrawFrame(top, left, bottom, right, boxStyle, frameColour, background, title);
  PickList list(top, left, textColour, frameColour, background, itemCount, height, width, items);
  choice = list.choose(markingAllowed, marks);
}

}  // namespace lxorb
