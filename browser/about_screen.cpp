// About: a banner that runs until a key is pressed, then a text about the
// program that scrolls by itself, a line a second, and waits at its end.
#include "browser.h"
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

void runBanner() {
  constexpr int16_t kTop = 11;
  auto width = static_cast<int16_t>(kBanner.size() + 6);
  int16_t left = centredLeft(width), right = static_cast<int16_t>(left + width - 1);
  DrawBox(kTop, left, kTop + 2, right, look::kWindowStyle, look::kFrame, look::kWindow, "[ About ]");
  showKeyHints("Any key: go on");
  int16_t row = kTop + 1, centre = 0;
  ScrollBanner(row, centre, look::kText, look::kWindow, kBanner);
}

void runAboutText() {
  showKeyHints("Space pause and resume   any key at the end: back");
  int16_t top = 5, left = 8, lineCount = static_cast<int16_t>(kAboutText.size() - 1), height = 12, width = 62,
          waitAtEnd = 1;
  ViewTextLines(top, left, look::kText, look::kFrame, look::kWindow, look::kWindowStyle, lineCount, height, width,
                kAboutText, "[ About browse ]", waitAtEnd);
}

}  // namespace

void showAbout() {
  SavedScreen saved;
  {
    SavedScreen bannerWindow;
    runBanner();
  }
  runAboutText();
}

}  // namespace browser
