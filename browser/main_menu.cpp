// The main screen: the backdrop with the title and the current directory, the
// main menu in bar mode, and the hot-key question before leaving.
#include <algorithm>

#include "biosutil.h"
#include "browser.h"
#include "host_directory.h"
#include "platform/guest/pc.h"
#include "routine_keys.h"
#include "window.h"

using namespace lxorb;

namespace browser {

namespace {

enum MenuItem : int16_t { kCancelled = 0, kBrowse = 1, kFind, kDiskAndMachine, kAttributes, kAbout, kLeave };

const TextList kMainMenu = {"File Browser", "Browse", "Find", "Disk and machine", "Attributes", "About", "Leave"};

// The width of a ShowMenu box: the longest item + 3 (the question of a hot-key
// menu + 7), and the two frame columns with one more inside.
int16_t menuWidth(const TextList& items, bool hotKeyMode) {
  size_t widest = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    bool question = hotKeyMode && i + 1 == items.size();
    widest = std::max(widest, items[i].size() + (question ? 7 : 3));
  }
  return static_cast<int16_t>(widest + 3);
}

void drawBackdrop() {
  DrawBox(1, 1, kScreenRows, kScreenColumns, box::kClear, look::kBackdropForeground, look::kBackdropBackground, "");
  WriteDirect(text::field(" browse  -  a file browser of the current directory", kScreenColumns), 1, 1,
              ColourAttribute(look::kBarForeground, look::kBarBackground));
  showKeyHints(kUpDownArrows + " Home End move   Enter choose   Esc F10 leave");
}

// The current directory, centred on row 3, with the host directory it is.
void showCurrentDirectory() {
  Text directory;
  GetCurrentDirectory(directory);
  Text host = hostDirectoryOf(directory);
  showCentredLine(3, "Current directory " + (host.empty() ? directory : host + "  (" + directory + ")"));
}

// The bar starts on the item chosen last, which is updated.
int16_t chooseFromMainMenu(int16_t& lastChoice) {
  int16_t itemCount = static_cast<int16_t>(kMainMenu.size() - 1);
  int16_t width = menuWidth(kMainMenu, false);
  int16_t top = 7, left = centredLeft(width), style = look::kWindowStyle, barMode = 0;
  // Item i stands on row top + 2 + i, below the heading and its separator.
  const auto firstRow = static_cast<int16_t>(top + 3), lastRow = static_cast<int16_t>(top + 2 + itemCount);
  RoutineKeys routineKeys;
  routineKeys.typeAhead(keys::repeated(keys::kDown, lastChoice - 1))
      .translate(keys::kF10, {keys::kEsc})
      .onKey([&](const Key& key, Outcome&) -> std::optional<std::vector<Key>> {
        // Home and End as in the lists: the bar to the first or the last item.
        if (key != keys::kHome && key != keys::kEnd) return std::nullopt;
        const int16_t bar = barRow(firstRow, lastRow, static_cast<int16_t>(left + 1));
        if (bar == 0) return std::nullopt;
        return key == keys::kHome ? keys::repeated(keys::kUp, bar - firstRow)
                                  : keys::repeated(keys::kDown, lastRow - bar);
      })
      .onClick([&](const Click& click, Outcome&) {
        return clickInRows(click, firstRow, lastRow, static_cast<int16_t>(left + 1),
                           static_cast<int16_t>(left + width - 2), true);
      });
  int16_t choice = -1;  // Esc cancels
  ShowMenu(top, left, style, barMode, look::kText, look::kFrame, look::kWindow, itemCount, kMainMenu, "", choice);
  if (choice >= kBrowse) lastChoice = choice;
  return choice;
}

}  // namespace

bool confirmLeave() {
  SavedScreen saved;
  showKeyHints("Y leave   N or Esc back to the menu");
  const TextList items = {"Leave", "The shell comes back.", "Leave the browser (Y/N)?"};
  int16_t top = 9, left = centredLeft(menuWidth(items, true)), style = look::kWindowStyle, hotKeyMode = 1,
          itemCount = 2;
  int16_t choice = 0;
  RoutineKeys routineKeys;  // the question takes Esc and F10 as No
  routineKeys.translate(keys::kEsc, {keys::character('N')}).translate(keys::kF10, {keys::character('N')});
  ShowMenu(top, left, style, hotKeyMode, look::kText, look::kFrame, look::kWarningWindow, itemCount, items, "YN",
           choice);
  return choice == 1;
}

void runBrowser() {
  startMouse();
  pc::console::showCursor(false);
  drawBackdrop();
  int16_t lastChoice = kBrowse;
  for (;;) {
    showCurrentDirectory();
    switch (chooseFromMainMenu(lastChoice)) {
      case kBrowse: browseDirectory(); break;
      case kFind: findFiles(); break;
      case kDiskAndMachine: showDiskAndMachine(); break;
      case kAttributes: changeAttributes(); break;
      case kAbout: showAbout(); break;
      case kCancelled:
      case kLeave:
      default:
        if (confirmLeave()) return;
        break;
    }
  }
}

}  // namespace browser
