// A framed window over a list of lines, scrolled by keys or by itself one line
// a second.
#include "list_window.h"
#include "platform/guest/pc.h"

namespace lxorb {

namespace {

using list_window::Element;

constexpr int16_t kAutomaticWaitsAtEnd = 1;
constexpr int16_t kAutomaticLeavesAtEnd = 2;
constexpr int16_t kHighestColour = 15;

class TextViewer {
 public:
  TextViewer(int16_t top, int16_t left, int16_t textColour, int16_t background, int16_t lineCount, int16_t height,
             int16_t width, const TextList& lines)
      : top_(top),
        left_(left),
        textColour_(textColour),
        background_(background),
        count_(lineCount),
        height_(height),
        width_(width),
        lastTop_(static_cast<int16_t>(lineCount - height + 1)),
        lines_(lines) {
    indicator_.top = top;
    indicator_.column = static_cast<int16_t>(left + width + 2);
    indicator_.colour = textColour;
    indicator_.background = background;
  }

  void showPage() {
    if (first_ < 1) first_ = 1;
    if (first_ > lastTop_) first_ = lastTop_;
    for (int16_t k = 1; k <= height_; ++k) printLine(k, first_ + k - 1);
    updateIndicator();
  }

  // Until Esc.
  void followKeys() {
    for (;;) {
      const Text key = pc::waitKey();
      const int code = text::code(key.back());
      if (code == key::kEsc) return;
      if (key.size() != 2)
        SoundChime();
      else
        moveBy(code);
    }
  }

  // One line a second until the end is in view; the space bar pauses and
  // resumes, every other key is taken and ignored.
  void scrollByItself(int16_t mode) {
    Text lastKey;
    for (;;) {
      const int16_t oneSecond = 1;
      WaitSeconds(oneSecond);
      if (first_ == lastTop_) {
        SoundChime();
        if (mode == kAutomaticLeavesAtEnd) {
          const int16_t twoSeconds = 2;
          WaitSeconds(twoSeconds);
        } else {
          pc::waitKey();
        }
        return;
      }
      if (lastKey == " ") pause();
      lineFurther();
      lastKey = pc::pollKey();
    }
  }

 private:
  // The leftmost width characters, padded with blanks.
  Text shownLine(long line) const {
    return text::left(Element(lines_, line, "text viewer line") + text::spaces(width_), width_ < 0 ? 0 : width_);
  }

  void printLine(int16_t windowRow, long line) const {
    list_window::PrintText(static_cast<int16_t>(top_ + windowRow), static_cast<int16_t>(left_ + 1), textColour_,
                           background_, shownLine(line));
  }

  // The row moves from the first towards the last as the top line goes
  // from 1 to the last top line.
  void updateIndicator() {
    const int index = list_window::IndicatorIndex(indicator_.index, first_, lastTop_, count_);
    int16_t row = 1;
    if (count_ != 1 && first_ != 1) {
      const float quotient = static_cast<float>(count_ - height_) / static_cast<float>(height_);
      row = list_window::ProportionalRow(first_, quotient, height_);
    }
    indicator_.move(index, row);
  }

  void scroll(int16_t direction) const {
    const int16_t areaTop = static_cast<int16_t>(top_ + 1), areaBottom = static_cast<int16_t>(top_ + height_);
    const int16_t areaLeft = static_cast<int16_t>(left_ + 1), areaRight = static_cast<int16_t>(left_ + width_);
    const int16_t lines = 1;
    ScrollWindow(areaTop, areaLeft, areaBottom, areaRight, lines, direction, Text());
  }

  void lineFurther() {
    ++first_;
    scroll(1);
    printLine(height_, first_ + height_ - 1);
    updateIndicator();
  }

  void lineBack() {
    --first_;
    scroll(-1);
    printLine(1, first_);
    updateIndicator();
  }

  // The indicator flashes through the colours 1 to 15 until the space bar.
  void pause() const {
    int16_t colour = 0;
    Text key;
    do {
      if (++colour > kHighestColour) colour = 1;
      indicator_.repaint(colour);
      key = pc::pollKey();
    } while (key != " ");
  }

  void moveBy(int code) {
    switch (code) {
      case key::kDown:
        if (first_ == lastTop_) return SoundChime();
        return lineFurther();
      case key::kUp:
        if (first_ < 2) return SoundChime();
        return lineBack();
      case key::kHome:
        if (first_ == 1) return SoundChime();
        first_ = 1;
        return showPage();
      case key::kEnd:
        if (first_ == lastTop_) return SoundChime();
        first_ = lastTop_;
        return showPage();
      case key::kPgUp:
        first_ = static_cast<int16_t>(first_ - height_);
        if (first_ < 1) {
          first_ = 1;
          SoundChime();
        }
        return showPage();
      case key::kPgDn:
        first_ = static_cast<int16_t>(first_ + height_);
        if (first_ > lastTop_) {
          first_ = lastTop_;
          SoundChime();
        }
        return showPage();
      default: return SoundChime();
    }
  }

  const int16_t top_, left_, textColour_, background_, count_, height_, width_;
  const int16_t lastTop_;  // the top line that shows the end of the list
  const TextList& lines_;
  int16_t first_ = 1;  // the line on the window's first row
  list_window::Indicator indicator_;
};

}  // namespace

void ViewTextLines(const int16_t& top, const int16_t& left, const int16_t& textColour, const int16_t& frameColour,
                   const int16_t& background, const int16_t& boxStyle, const int16_t& lineCount, int16_t& height,
                   const int16_t& width, const TextList& lines, const Text& title, const int16_t& mode) {
  if (lineCount < height) height = lineCount;
  const int16_t bottom = static_cast<int16_t>(top + height + 1), right = static_cast<int16_t>(left + width + 3);
  list_window::DrawFrame(top, left, bottom, right, boxStyle, frameColour, background, title);
  TextViewer viewer(top, left, textColour, background, lineCount, height, width, lines);
  viewer.showPage();
  if (mode == kAutomaticWaitsAtEnd || mode == kAutomaticLeavesAtEnd)
    viewer.scrollByItself(mode);
  else
    viewer.followKeys();
}

}  // namespace lxorb
