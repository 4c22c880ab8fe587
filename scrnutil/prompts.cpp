// Asking the user on the text screen: a one-key prompt, a rotating banner and
// a bar of buttons.
#include <cmath>

#include "platform/guest/pc.h"
#include "scrnutil.h"

namespace lxorb {

namespace {

// Whole number nearest to value, a half going to the even neighbour (the
// default rounding mode of the floating-point unit).
int16_t roundToEven(float value) { return static_cast<int16_t>(std::lrint(value)); }

// The 0.1-second step of the banner; it also ends when the counter passes
// midnight during the wait, since the noted value + 0.1 is then never reached.
void waitTenthOfSecond() {
  const float noted = pc::timer();
  const float until = noted + 0.1f;
  for (;;) {
    const float now = pc::timer();
    if (now >= until || now < noted) return;
  }
}

constexpr size_t kMaxButtons = 10;

// Each button is a word with one blank on either side; a rest shorter than two
// characters is dropped, and two blanks in a row make a button of two blanks.
std::vector<Text> splitIntoButtons(const Text& words) {
  std::vector<Text> buttons;
  Text rest = words;
  while (rest.size() >= 2) {
    const long blank = text::find(rest, " ");
    if (blank == 0) {
      buttons.push_back(" " + rest + " ");
      break;
    }
    buttons.push_back(" " + text::left(rest, blank));
    rest = text::mid(rest, blank + 1);
  }
  return buttons;
}

void showButtons(const std::vector<Text>& buttons, int16_t selection, int16_t row, int16_t column, int16_t foreground,
                 int16_t background) {
  pc::console::locate(row, column);
  const size_t count = buttons.size();
  for (size_t i = 1; i <= count; ++i) {
    if (static_cast<int16_t>(i) == selection)
      pc::console::setColours(colour::kBlack, colour::kWhite);
    else
      pc::console::setColours(foreground, background);
    if (i < count) {
      pc::console::print(buttons[i - 1]);
      pc::console::setColours(foreground, background);
      pc::console::print("  ");
    } else {
      pc::console::print(buttons[i - 1], true);
    }
  }
}

}  // namespace

void PromptKey(const int16_t& row, int16_t& column, const int16_t& foreground, const int16_t& background,
               const Text& prompt, Text& key) {
  const int16_t attribute = ColourAttribute(foreground, background);
  pc::console::setColours(foreground, background);
  const Text line = prompt + " [ ]";
  const auto length = static_cast<int16_t>(line.size());
  if (column == 0) column = roundToEven(40.0f - length / 2.0f);
  const auto answerColumn = static_cast<int16_t>(column + length - 2);
  for (;;) {
    WriteDirect(line, row, column, attribute);
    pc::console::locate(row, answerColumn);
    pc::console::setCursorShape(7, 7);
    pc::console::showCursor(true);
    Text typed = pc::waitKey();
    const int first = text::code(typed[0]);
    if (first < 33 || first > 126) {
      SoundChime();
      continue;
    }
    pc::console::print(typed);
    pc::console::showCursor(false);
    key = typed;
    return;
  }
}

void ScrollBanner(const int16_t& row, int16_t& centreColumn, const int16_t& foreground, const int16_t& background,
                  const Text& text) {
  const auto length = static_cast<float>(text.size());
  if (centreColumn == 0) centreColumn = 40;
  float step = 0.0f;
  for (;;) {
    step += 1.0f;
    if (step > length) step = 1.0f;
    int16_t startColumn = roundToEven(centreColumn - length / 2.0f);
    const auto k = static_cast<long>(step);
    const Text frame = text::right(text, static_cast<long>(text.size()) - k + 1) + text::left(text, k - 1);
    PrintAt(row, startColumn, foreground, background, frame);
    waitTenthOfSecond();
    if (!pc::pollKey().empty()) return;
  }
}

void SelectButton(const int16_t& top, const int16_t& left, const int16_t& boxStyle, const int16_t& buttonForeground,
                  const int16_t& boxForeground, const int16_t& background, const Text& words, const Text& title,
                  int16_t& selection) {
  const std::vector<Text> buttons = splitIntoButtons(words);
  if (buttons.empty() || buttons.size() > kMaxButtons)
    errorStop(StopKind::InvalidArgument, "SelectButton: the words must make 1 to 10 buttons");
  const auto count = static_cast<int16_t>(buttons.size());
  int total = 2 * count - 1;
  for (const Text& button : buttons) total += static_cast<int>(button.size());

  selection = 1;
  const auto bottom = static_cast<int16_t>(top + 2);
  const auto right = static_cast<int16_t>(left + total + 2);
  DrawBox(top, left, bottom, right, boxStyle, boxForeground, background, Text());
  if (!title.empty()) {
    int16_t titleColumn = static_cast<int16_t>(left + 2);
    PrintAt(top, titleColumn, boxForeground, background, title);
  }

  const auto barRow = static_cast<int16_t>(top + 1);
  const auto barColumn = static_cast<int16_t>(left + 2);
  showButtons(buttons, selection, barRow, barColumn, buttonForeground, background);
  for (;;) {
    const Text key = pc::waitKey();
    switch (text::code(key.back())) {
      case key::kEnter: return;
      case key::kRight: selection = selection == count ? int16_t{1} : static_cast<int16_t>(selection + 1); break;
      case key::kLeft: selection = selection == 1 ? count : static_cast<int16_t>(selection - 1); break;
      default: SoundChime(); continue;
    }
    showButtons(buttons, selection, barRow, barColumn, buttonForeground, background);
  }
}

}  // namespace lxorb
