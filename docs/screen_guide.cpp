// screen_guide: writes the guide to the screen routines (docs/screen-guide.md)
// on standard output. Each example runs on a headless virtual PC of its own:
// the keys it lists are typed first, then the code shown, and the screen rows
// printed under it are what that code left; so the page shows what the
// routines draw, and a test that compares it with this program's output
// fails when one of them changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "biosutil.h"
#include "scrnutil.h"
#include "virtual_pc.h"

using namespace lxorb;

namespace {

// A key typed before an example's code runs, with the name the page gives it.
struct GuideKey {
  const char* name;
  int16_t code;
  bool extended = false;
};

GuideKey extendedKey(const char* name, int16_t scanCode) { return {name, scanCode, true}; }

class Guide {
 public:
  explicit Guide(std::filesystem::path drive) : drive_(std::move(drive)) {}

  // A new example: its heading, what it shows, and a fresh PC with the keys
  // typed for it.
  void example(const char* heading, const char* about, std::initializer_list<GuideKey> keys = {}) {
    virtualPc_.reset();
    PcConfig config;
    config.startDirectory = drive_.string();
    virtualPc_ = std::make_unique<VirtualPc>(std::move(config));
    std::printf("\n## %s\n\n%s\n", heading, about);
    if (keys.size() == 0) return;
    std::string names;
    for (const GuideKey& key : keys) {
      names += std::string(names.empty() ? "" : ", ") + key.name;
      if (key.extended)
        virtualPc_->pressExtended(key.code);
      else
        virtualPc_->press(key.code);
    }
    std::printf("\nKeys typed: %s.\n", names.c_str());
  }

  // A line of the code shown; the example runs it right after.
  void code(const char* line) { code_ += std::string(line) + ";\n"; }

  // The code shown so far, the screen's rows first to last as they stand now
  // (blanks at their ends left off), and what the code gave back.
  void screen(int16_t firstRow, int16_t lastRow, const std::string& gives = "") {
    std::printf("\n```cpp\n%s```\n\n```text\n", code_.c_str());
    code_.clear();
    const std::string text = virtualPc_->screenText();
    size_t start = 0;
    for (int16_t row = 1; row <= lastRow; ++row) {
      const size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (row < firstRow) continue;
      line.erase(line.find_last_not_of(' ') + 1);
      std::printf("%s\n", line.c_str());
    }
    std::printf("```\n");
    const std::string highlight = highlightIn(firstRow, lastRow);
    if (!highlight.empty()) std::printf("\nThe highlight (black on white) covers %s.\n", highlight.c_str());
    if (!gives.empty()) std::printf("\nAfterwards %s.\n", gives.c_str());
  }

 private:
  // Where cells in the highlight's colours stand on the rows: "row 5,
  // columns 3 to 10".
  std::string highlightIn(int16_t firstRow, int16_t lastRow) const {
    std::string runs;
    for (int16_t row = firstRow; row <= lastRow; ++row) {
      for (int16_t column = 1; column <= kScreenColumns; ++column) {
        if (virtualPc_->attributeAt(row, column) != kHighlightAttribute) continue;
        int16_t last = column;
        while (last < kScreenColumns &&
               virtualPc_->attributeAt(row, static_cast<int16_t>(last + 1)) == kHighlightAttribute)
          ++last;
        runs += std::string(runs.empty() ? "" : "; ") + "row " + std::to_string(row) + ", columns " +
                std::to_string(column) + " to " + std::to_string(last);
        column = last;
      }
    }
    return runs;
  }

  std::filesystem::path drive_;
  std::unique_ptr<VirtualPc> virtualPc_;
  std::string code_;
};

// Runs a line of an example and shows it: the text of the code is the code.
#define GUIDE_CODE(guide, ...) \
  (guide).code(#__VA_ARGS__);  \
  __VA_ARGS__;

// What a variable holds after the code: `name == "text"`, `name == 5`.
std::string holds(const char* name, const Text& text) {
  return "`" + std::string(name) + " == \"" + toUtf8(text) + "\"`";
}
std::string holds(const char* name, long value) {
  return "`" + std::string(name) + " == " + std::to_string(value) + "`";
}

void directVideo(Guide& guide) {
  {
    guide.example("WriteDirect",
                  "Writes into video memory: the cursor and the console's colours stay as they were, and a text "
                  "longer than the rest of its row goes on in the next one.");
    GUIDE_CODE(guide, WriteDirect("Straight into video memory", 2, 3, ColourAttribute(colour::kYellow, colour::kBlue)))
    GUIDE_CODE(guide, WriteDirect(Text(84, '.'), 3, 1, ColourAttribute(colour::kWhite, colour::kBlack)))
    guide.screen(1, 4);
  }

  {
    guide.example("ScrollWindow",
                  "Scrolls the inside of a box up one line and writes the new line into the row that came free, in "
                  "the colours of the box's corner.");
    GUIDE_CODE(guide, DrawBox(1, 1, 5, 20, box::kSingle, colour::kWhite, colour::kBlue, ""))
    GUIDE_CODE(guide, WriteDirect("first", 2, 2, ColourAttribute(colour::kWhite, colour::kBlue)))
    GUIDE_CODE(guide, WriteDirect("second", 3, 2, ColourAttribute(colour::kWhite, colour::kBlue)))
    GUIDE_CODE(guide, WriteDirect("third", 4, 2, ColourAttribute(colour::kWhite, colour::kBlue)))
    GUIDE_CODE(guide, ScrollWindow(2, 2, 4, 19, 1, 1, "fourth"))
    guide.screen(1, 5);
  }

  {
    guide.example("SaveScreen and RestoreScreen",
                  "Keep the whole screen in a buffer of 2001 words (2000 cells) and bring it back.");
    GUIDE_CODE(guide, DrawBox(1, 1, 3, 30, box::kDouble, colour::kYellow, colour::kBlue, " Kept "))
    GUIDE_CODE(guide, ScreenBuffer kept(2001))
    GUIDE_CODE(guide, SaveScreen(kept))
    GUIDE_CODE(guide, DrawBox(1, 1, 25, 80, box::kClear, colour::kWhite, colour::kBlack, ""))
    GUIDE_CODE(guide, RestoreScreen(kept))
    guide.screen(1, 3);
  }
}

void boxes(Guide& guide) {
  {
    guide.example("DrawBox",
                  "The four frames, styles 1 to 4, and style 1 with box::kShadow added: the shadow, black on "
                  "black, lies one column left of the box and one row below it. Style 0 (box::kClear) only clears "
                  "the rectangle.");
    GUIDE_CODE(guide, DrawBox(1, 1, 3, 10, box::kDouble, colour::kWhite, colour::kBlue, ""))
    GUIDE_CODE(guide, DrawBox(1, 12, 3, 21, box::kDoubleEdges, colour::kWhite, colour::kBlue, ""))
    GUIDE_CODE(guide, DrawBox(1, 23, 3, 32, box::kDoubleSides, colour::kWhite, colour::kBlue, ""))
    GUIDE_CODE(guide, DrawBox(1, 34, 3, 43, box::kSingle, colour::kWhite, colour::kBlue, ""))
    GUIDE_CODE(guide, DrawBox(5, 3, 9, 30, box::kDouble + box::kShadow, colour::kYellow, colour::kBlue, " Title "))
    guide.screen(1, 10);
  }

  {
    guide.example("DrawSeparator", "A horizontal line (type 1) and a vertical one (type 5) that join a double frame.");
    GUIDE_CODE(guide, DrawBox(1, 1, 7, 30, box::kDouble, colour::kWhite, colour::kBlue, ""))
    GUIDE_CODE(guide, DrawSeparator(3, 1, 3, 30, separator::kDoubleToDoubleSides, colour::kWhite, colour::kBlue))
    GUIDE_CODE(guide, DrawSeparator(3, 15, 7, 15, separator::kDoubleToDoubleEdges, colour::kWhite, colour::kBlue))
    guide.screen(1, 7);
  }
}

void placement(Guide& guide) {
  {
    guide.example("PrintAt",
                  "Prints through the console. Column 0 centres the text on the screen, a negative column centres "
                  "it on that column; the column argument comes back with the column where the text starts.");
    GUIDE_CODE(guide, int16_t centred = 0)
    GUIDE_CODE(guide, PrintAt(1, centred, colour::kWhite, colour::kBlack, "Centred on the screen"))
    GUIDE_CODE(guide, int16_t onColumn = -10)
    GUIDE_CODE(guide, PrintAt(2, onColumn, colour::kWhite, colour::kBlack, "On 10"))
    GUIDE_CODE(guide, int16_t atColumn = 60)
    GUIDE_CODE(guide, PrintAt(3, atColumn, colour::kWhite, colour::kBlack, "From 60"))
    guide.screen(1, 3,
                 holds("centred", centred) + ", " + holds("onColumn", onColumn) + ", " + holds("atColumn", atColumn));
  }
}

void prompts(Guide& guide) {
  {
    guide.example("PromptKey", "Asks for one printable key and shows it between the brackets; the other keys chime.",
                  {{"Esc", key::kEsc}, {"y", 'y'}});
    GUIDE_CODE(guide, int16_t column = 0)
    GUIDE_CODE(guide, Text answer)
    GUIDE_CODE(guide, PromptKey(2, column, colour::kWhite, colour::kBlack, "Delete the file?", answer))
    guide.screen(1, 3, holds("answer", answer) + ", " + holds("column", column));
  }

  {
    guide.example("ScrollBanner",
                  "Rotates a text in place, a step every tenth of a second, until a key is pressed (here one "
                  "waits already, so the first step is what stays).",
                  {{"Space", key::kSpace}});
    GUIDE_CODE(guide, int16_t centre = 0)
    GUIDE_CODE(guide, ScrollBanner(2, centre, colour::kYellow, colour::kBlack, " Press any key "))
    guide.screen(1, 3, holds("centre", centre));
  }

  {
    guide.example("SelectButton",
                  "A bar of buttons made of the words; Left and Right move the highlight (round at the ends), Enter "
                  "chooses.",
                  {extendedKey("Right", key::kRight), {"Enter", key::kEnter}});
    GUIDE_CODE(guide, int16_t selection = 0)
    GUIDE_CODE(guide, SelectButton(1, 2, box::kSingle, colour::kWhite, colour::kYellow, colour::kBlue, "Yes No Cancel",
                                   " Save? ", selection))
    guide.screen(1, 4, holds("selection", selection));
  }
}

TextList numberedLines(int count, const char* stem) {
  TextList lines(static_cast<size_t>(count) + 1);
  for (int k = 1; k <= count; ++k) lines[static_cast<size_t>(k)] = stem + std::to_string(k);
  return lines;
}

void lists(Guide& guide) {
  {
    guide.example("ShowMenu, bar mode",
                  "Element 0 is the heading; Up and Down move the bar round the items, Enter chooses.",
                  {extendedKey("Down", key::kDown), {"Enter", key::kEnter}});
    GUIDE_CODE(guide, TextList items = {"Menu", "Open", "Save", "Quit"})
    GUIDE_CODE(guide, int16_t choice = 0)
    GUIDE_CODE(guide,
               ShowMenu(1, 2, box::kDouble, 0, colour::kWhite, colour::kYellow, colour::kBlue, 3, items, "", choice))
    guide.screen(1, 8, holds("choice", choice));
  }

  {
    guide.example("ShowMenu, hot-key mode",
                  "The last item is a question at the foot of the box; the answer chooses by its place in the hot "
                  "keys.",
                  {{"s", 's'}});
    GUIDE_CODE(guide, TextList items = {"", "O  Open", "S  Save", "Q  Quit", "Which one?"})
    GUIDE_CODE(guide, int16_t choice = 0)
    GUIDE_CODE(guide,
               ShowMenu(1, 2, box::kSingle, 1, colour::kWhite, colour::kYellow, colour::kBlue, 4, items, "OSQ", choice))
    guide.screen(1, 7, holds("choice", choice));
  }

  {
    guide.example("PickFromList",
                  "A window of 4 rows over 9 items (`numberedLines` makes elements 1 to 9: Item 1 to Item 9), "
                  "with marking allowed: Space marks the item under the bar, shown between > and <, and the arrow "
                  "on the right tells where the bar stands in the list.",
                  {extendedKey("Down", key::kDown),
                   {"Space", key::kSpace},
                   extendedKey("Down", key::kDown),
                   extendedKey("Down", key::kDown),
                   {"Enter", key::kEnter}});
    GUIDE_CODE(guide, TextList items = numberedLines(9, "Item "))
    GUIDE_CODE(guide, int16_t height = 4, choice = 0)
    GUIDE_CODE(guide, Text marks = "Y")
    GUIDE_CODE(guide, PickFromList(1, 2, colour::kWhite, colour::kYellow, colour::kBlue, box::kSingle, 9, height, 10,
                                   items, " Pick ", choice, marks))
    guide.screen(1, 6, holds("choice", choice) + ", " + holds("marks", marks));
  }

  {
    guide.example("ViewTextLines",
                  "A window of 5 rows over 12 lines (Line 1 to Line 12), scrolled with the keys until Esc; the arrow "
                  "on the right tells where the window stands.",
                  {extendedKey("Down", key::kDown), extendedKey("Down", key::kDown), {"Esc", key::kEsc}});
    GUIDE_CODE(guide, TextList lines = numberedLines(12, "Line "))
    GUIDE_CODE(guide, int16_t height = 5)
    GUIDE_CODE(guide, ViewTextLines(1, 2, colour::kWhite, colour::kYellow, colour::kBlue, box::kDouble, 12, height, 20,
                                    lines, " Lines ", 0))
    guide.screen(1, 7);
  }

  {
    guide.example("ViewTextFile",
                  "A file of 4 lines read into a list of 3: the last line shown is a row of asterisks, and the count "
                  "comes back negative.",
                  {{"Esc", key::kEsc}});
    GUIDE_CODE(guide, int16_t count = 0, height = 10)
    GUIDE_CODE(guide, ViewTextFile("C:\\NOTES.TXT", 3, 1, 2, colour::kWhite, colour::kYellow, colour::kBlue,
                                   box::kSingle, count, height, 24, " NOTES.TXT ", 0))
    guide.screen(1, 5, holds("count", count) + ", " + holds("height", height));
  }

  {
    guide.example("ShowDirectoryListing",
                  "The files of drive C: scanned into a table and shown with their sizes (format 1).",
                  {{"Enter", key::kEnter}});
    GUIDE_CODE(guide, FileTable table)
    GUIDE_CODE(guide, Text fileSpec)
    GUIDE_CODE(guide, int16_t count = 0, height = 10, choice = 0)
    GUIDE_CODE(guide, ScanDirectory(fileSpec, table, "NA", count))
    GUIDE_CODE(guide, Text marks)
    GUIDE_CODE(guide, ShowDirectoryListing(1, 2, colour::kWhite, colour::kYellow, colour::kBlue, box::kSingle, 1,
                                           height, table, choice, marks))
    guide.screen(1, 5, holds("fileSpec", fileSpec) + ", " + holds("count", count) + ", " + holds("choice", choice));
  }
}

void lineEditor(Guide& guide) {
  {
    guide.example("EditLine",
                  "A labelled field of 12 cells between two triangles; Ctrl-Left goes back a word, and typing "
                  "inserts there.",
                  {{"R", 'R'},
                   {"E", 'E'},
                   {"P", 'P'},
                   {"O", 'O'},
                   {"R", 'R'},
                   {"T", 'T'},
                   {"Space", key::kSpace},
                   {"1", '1'},
                   extendedKey("Ctrl-Left", key::kCtrlLeft),
                   {"#", '#'},
                   {"Enter", key::kEnter}});
    GUIDE_CODE(guide, int16_t column = 3, width = 12)
    GUIDE_CODE(guide, Text name)
    GUIDE_CODE(guide, EditLine(2, column, width, colour::kWhite, colour::kBlue, "Name:", name))
    guide.screen(1, 3, holds("name", name));
  }
}

}  // namespace

int main() {
  std::error_code ignored;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("screen_guide_" + std::to_string(::getpid()));
  std::filesystem::create_directories(drive);
  std::ofstream(drive / "NOTES.TXT") << "One\r\nTwo\r\nThree\r\nFour\r\n";
  std::ofstream(drive / "README") << "A file of 26 bytes, no dot";
  std::ofstream(drive / "DATA.BIN") << std::string(1500, 'x');

  std::printf(
      "# The screen routines at a glance\n\n"
      "What each routine of SCRNUTIL draws, beside the call that draws it. Every example ran on a headless "
      "virtual PC of its own (drive C: holding NOTES.TXT, README and DATA.BIN) with `using namespace lxorb;`: the "
      "keys listed were typed first, then the code shown ran, and the screen text under it is what the code left "
      "(the rows shown, without the colours). The page is the output of `docs/screen_guide.cpp` "
      "(`build/screen_guide > docs/screen-guide.md`), and a test fails when the two differ.\n");
  int status = 0;
  try {
    Guide guide(drive);
    directVideo(guide);
    boxes(guide);
    placement(guide);
    prompts(guide);
    lists(guide);
    lineEditor(guide);
  } catch (const ErrorStop& stop) {
    std::fprintf(stderr, "screen_guide: %s\n", describe(stop).c_str());
    status = kErrorStopExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "screen_guide: %s\n", error.what());
    status = 1;
  }
  std::filesystem::remove_all(drive, ignored);
  return status;
}
