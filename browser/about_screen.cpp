// About: a banner that runs until a key is pressed, then a text about the
// program that scrolls by itself, a line a second, and waits at its end. The
// text is the viewer in keyboard mode, moved a line a second by keys the
// browser types for it, so that Esc and F10 leave at once whatever it shows.
#include "browser.h"
#include "platform/guest/pc.h"
#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

const Text kBanner = "browse  -  a file browser built from BIOSUTIL and SCRNUTIL  -  ";

const TextList kAboutText = {
    "",  // element 0 is not shown
    " browse shows the directory it was started in as drive C:.",
    "",
    " Browse      lists the entries in the format you choose:",
    "             Enter opens a file or enters a directory,",
    "             F3 views, letters find an entry by its name,",
    "             Space or Ins marks, Del or F8 deletes the",
    "             marked files after a question.",
    " Find        lists the files that match a pattern (*.TXT).",
    " Disk and    shows the figures of the drive and of the",
    " machine     machine.",
    " Attributes  shows an entry's attributes and switches them.",
    "",
    " Esc and F10 back out of every list, bar and question.",
    " In the viewer the arrows, PgUp, PgDn, Home and End scroll,",
    " and Esc goes back.",
    "",
    " Space pauses this text and resumes it.",
    " At its end any key goes back to the main menu.",
};

constexpr int16_t kTextHeight = 12;
constexpr float kSecondsPerLine = 1.0f;

// True when the user backs out of the banner with Esc or F10.
bool runBanner() {
  constexpr int16_t kTop = 11;
  auto width = static_cast<int16_t>(kBanner.size() + 6);
  int16_t left = centredLeft(width), right = static_cast<int16_t>(left + width - 1);
  DrawBox(kTop, left, kTop + 2, right, look::kWindowStyle, look::kFrame, look::kWindow, "[ About ]");
  showKeyHints("Any key: go on   Esc F10 back");
  int16_t row = kTop + 1, centre = 0;
  RoutineKeys routineKeys;
  routineKeys.translate(keys::kEsc, {keys::kEsc}, Outcome::Back).translate(keys::kF10, {keys::kF10}, Outcome::Back);
  ScrollBanner(row, centre, look::kText, look::kWindow, kBanner);
  return routineKeys.outcome() == Outcome::Back;
}

// The keys of the scrolling text: a Down for the viewer each second until
// its end, none while paused; Space pauses and resumes, Esc and F10 leave,
// and at the end any key does. Other keys are dropped.
class Prompter {
 public:
  explicit Prompter(long steps) : stepsLeft_(steps), nextStepAt_(pc::timer() + kSecondsPerLine) { showHints(); }

  std::optional<std::vector<Key>> handle(const Key& key) {
    if (key == keys::kEsc || key == keys::kF10 || (!key.empty() && stepsLeft_ == 0))
      return std::vector<Key>{keys::kEsc};
    if (key == keys::kSpace) {
      paused_ = !paused_;
      nextStepAt_ = pc::timer() + kSecondsPerLine;
      showHints();
    }
    if (!key.empty() || paused_ || stepsLeft_ == 0) return std::vector<Key>{};
    const float now = pc::timer();
    const bool due = now >= nextStepAt_ || now + kSecondsPerLine < nextStepAt_;  // the counter wraps at midnight
    if (!due) return std::vector<Key>{};
    nextStepAt_ = now + kSecondsPerLine;
    if (--stepsLeft_ == 0) showHints();
    return std::vector<Key>{keys::kDown};
  }

 private:
  void showHints() const {
    if (stepsLeft_ == 0)
      showKeyHints("Any key: back");
    else
      showKeyHints(paused_ ? "Space resume   Esc F10 back" : "Space pause   Esc F10 back");
  }

  long stepsLeft_;
  bool paused_ = false;
  float nextStepAt_;
};

void runAboutText() {
  int16_t top = 5, left = 8, lineCount = static_cast<int16_t>(kAboutText.size() - 1), height = kTextHeight, width = 62,
          keyboardMode = 0;
  Prompter prompter(std::max<long>(0, lineCount - kTextHeight));
  RoutineKeys routineKeys;
  routineKeys.onKey([&](const Key& key, Outcome&) { return prompter.handle(key); });
  ViewTextLines(top, left, look::kText, look::kFrame, look::kWindow, look::kWindowStyle, lineCount, height, width,
                kAboutText, "[ About browse ]", keyboardMode);
}

}  // namespace

void showAbout() {
  SavedScreen saved;
  {
    SavedScreen bannerWindow;
    if (runBanner()) return;
  }
  runAboutText();
}

}  // namespace browser
