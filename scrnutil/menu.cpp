// A boxed menu sized to its longest item, chosen from with a highlight bar or
// by hot keys.
#include <algorithm>
#include <cmath>

#include "platform/guest/pc.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

constexpr int16_t kHotKeyMode = 1;

// Whole number nearest to value, a half going to the even neighbour (the
// default rounding mode of the floating-point unit).
int16_t roundToEven(float value) { return static_cast<int16_t>(std::lrint(value)); }

// The separator whose junctions fit the box's vertical sides: double sides
// (styles 1 and 3) take type 1, single sides (2 and 4) type 2.
int16_t separatorFor(int16_t boxStyle) {
  const int16_t frame = boxStyle > box::kSingle ? static_cast<int16_t>(boxStyle - box::kShadow) : boxStyle;
  return frame % 2 == 1 ? separator::kDoubleToDoubleSides : separator::kDoubleToSingleSides;
}

struct MenuLayout {
  int16_t top, left, bottom, right;
  int16_t centre;     // M: the middle column of the box
  int16_t firstItem;  // P: item i stands on row P + i
};

MenuLayout layOut(int16_t top, int16_t left, bool hotKeys, int16_t count, const TextList& items) {
  size_t width = 0;
  for (int16_t i = 0; i <= count; ++i) {
    const size_t extra = hotKeys && i == count ? 7 : 3;
    width = std::max(width, items[static_cast<size_t>(i)].size() + extra);
  }
  const bool heading = !items[0].empty();
  MenuLayout layout{};
  layout.top = top;
  layout.left = left;
  layout.right = static_cast<int16_t>(left + static_cast<int>(width) + 2);
  layout.centre = roundToEven(static_cast<float>(layout.right + left) / 2.0f);
  layout.bottom = static_cast<int16_t>(top + count + (hotKeys ? 2 : 1) + (heading ? 2 : 0));
  layout.firstItem = heading ? static_cast<int16_t>(top + 2) : top;
  return layout;
}

void drawFrame(const MenuLayout& layout, int16_t boxStyle, int16_t itemForeground, int16_t boxForeground,
               int16_t background, const Text& heading) {
  DrawBox(layout.top, layout.left, layout.bottom, layout.right, boxStyle, boxForeground, background, Text());
  if (heading.empty()) return;
  const auto separatorRow = static_cast<int16_t>(layout.top + 2);
  DrawSeparator(separatorRow, layout.left, separatorRow, layout.right, separatorFor(boxStyle), boxForeground,
                background);
  const int16_t column = roundToEven(layout.centre - static_cast<float>(heading.size()) / 2.0f);
  WriteDirect(heading, static_cast<int16_t>(layout.top + 1), column, ColourAttribute(itemForeground, background));
}

void chooseWithBar(const MenuLayout& layout, int16_t itemForeground, int16_t background, int16_t count,
                   const TextList& items, int16_t& choice) {
  const bool mayCancel = choice == -1;
  const long lineWidth = layout.right - layout.left - 1;
  TextList lines(static_cast<size_t>(count) + 1);
  for (int16_t i = 1; i <= count; ++i)
    lines[static_cast<size_t>(i)] = text::field("  " + items[static_cast<size_t>(i)], static_cast<size_t>(lineWidth));
  const int16_t itemAttribute = ColourAttribute(itemForeground, background);
  const auto column = static_cast<int16_t>(layout.left + 1);

  choice = 1;
  for (;;) {
    for (int16_t i = 1; i <= count; ++i)
      WriteDirect(lines[static_cast<size_t>(i)], static_cast<int16_t>(layout.firstItem + i), column,
                  i == choice ? kHighlightAttribute : itemAttribute);
    for (;;) {
      const int code = text::code(pc::waitKey().back());
      if (code == key::kEsc && mayCancel) {
        choice = 0;
        return;
      }
      if (code == key::kEnter) return;
      if (code == key::kDown) {
        choice = choice >= count ? int16_t{1} : static_cast<int16_t>(choice + 1);
        break;
      }
      if (code == key::kUp) {
        choice = choice <= 1 ? count : static_cast<int16_t>(choice - 1);
        break;
      }
      SoundChime();
    }
  }
}

void chooseByHotKey(const MenuLayout& layout, int16_t boxStyle, int16_t itemForeground, int16_t boxForeground,
                    int16_t background, int16_t count, const TextList& items, const Text& hotKeys, int16_t& choice) {
  const auto separatorRow = static_cast<int16_t>(layout.bottom - 2);
  DrawSeparator(separatorRow, layout.left, separatorRow, layout.right, separatorFor(boxStyle), boxForeground,
                background);
  const int16_t itemAttribute = ColourAttribute(itemForeground, background);
  for (int16_t i = 1; i < count; ++i)
    WriteDirect(items[static_cast<size_t>(i)], static_cast<int16_t>(layout.firstItem + i),
                static_cast<int16_t>(layout.left + 3), itemAttribute);

  const Text& question = items[static_cast<size_t>(count)];
  const auto questionRow = static_cast<int16_t>(layout.bottom - 1);
  for (;;) {
    int16_t column = roundToEven(layout.centre - static_cast<float>(question.size() + 4) / 2.0f);
    Text answer;
    PromptKey(questionRow, column, itemForeground, background, question, answer);
    const long place = text::find(hotKeys, text::upper(answer));
    if (place > 0) {
      choice = static_cast<int16_t>(place);
      return;
    }
    SoundChime();
  }
}

}  // namespace

void ShowMenu(const int16_t& top, const int16_t& left, const int16_t& boxStyle, const int16_t& mode,
              const int16_t& itemForeground, const int16_t& boxForeground, const int16_t& background,
              const int16_t& itemCount, const TextList& items, const Text& hotKeys, int16_t& choice) {
  if (itemCount < 0 || static_cast<size_t>(itemCount) >= items.size())
    errorStop(StopKind::InvalidArgument, "ShowMenu: item count beyond the item list");
  const bool hotKeyMode = mode == kHotKeyMode;
  const MenuLayout layout = layOut(top, left, hotKeyMode, itemCount, items);
  drawFrame(layout, boxStyle, itemForeground, boxForeground, background, items[0]);
  if (hotKeyMode)
    chooseByHotKey(layout, boxStyle, itemForeground, boxForeground, background, itemCount, items, hotKeys, choice);
  else
    chooseWithBar(layout, itemForeground, background, itemCount, items, choice);
}

}  // namespace lxorb
