// contact_card: fills in a contact card on the full screen of the terminal
// with a menu, a line editor and two prompts, and prints the card on standard
// output once it is saved (the screen goes to standard error when standard
// output is taken, so `card=$(contact_card)` works).
//
//   contact_card [NAME]     the card starts with NAME filled in
//
// The menu's Up, Down and Enter choose a field to edit, or Done; Esc leaves
// the menu. Done asks with a bar of buttons whether to save; Esc asks with a
// one-key prompt whether to leave without saving. Exit code 0 when the card
// was saved, 1 when it was not.
//
// A small program of SCRNUTIL: ShowMenu, EditLine, SelectButton and
// PromptKey, with DrawBox, WriteDirect and PrintAt for the screen around them.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "scrnutil.h"
#include "virtual_pc.h"

using namespace lxorb;

namespace {

constexpr const char* kUsage =
    "usage: contact_card [NAME]\n"
    "  fills in a contact card: a menu chooses the field, the editor changes it, Done saves;\n"
    "  the card saved is printed on standard output\n";

constexpr int16_t kText = colour::kBrightWhite, kFrame = colour::kYellow, kBack = colour::kBlue;
constexpr int16_t kFieldWidth = 30;

struct Card {
  std::array<Text, 3> fields;  // name, phone, e-mail
};
constexpr std::array<const char*, 3> kLabels = {"Name", "Phone", "E-mail"};
constexpr int16_t kDone = 4;  // the menu's last item

// The terminal to draw on: standard output, else standard error; -1 when
// neither is one.
int screenDescriptor() {
  if (::isatty(STDOUT_FILENO)) return STDOUT_FILENO;
  if (::isatty(STDERR_FILENO)) return STDERR_FILENO;
  return -1;
}

// The card as it stands, in a box on the right.
void showCard(const Card& card) {
  DrawBox(5, 30, 11, 75, box::kSingle + box::kShadow, kFrame, kBack, " Card ");
  for (size_t k = 0; k < card.fields.size(); ++k) {
    const Text line = text::field(Text(kLabels[k]) + ":", 8) + text::field(card.fields[k], kFieldWidth);
    WriteDirect(line, static_cast<int16_t>(7 + 2 * k), 33, ColourAttribute(kText, kBack));
  }
}

void drawScreen(const Card& card) {
  DrawBox(1, 1, 25, 80, box::kClear, kText, kBack, "");
  int16_t centred = 0;
  PrintAt(2, centred, kText, kBack, "Contact card");
  centred = 0;
  PrintAt(24, centred, kText, kBack, "\x18 \x19 choose   Enter edits   Esc leaves");
  showCard(card);
}

// The editor on the field's own row, with the field's text to change.
void editField(Card& card, size_t field) {
  const Text label = text::field(Text(kLabels[field]) + ":", 7);
  int16_t column = 0, width = -kFieldWidth;  // centred; negative: edit the text given
  EditLine(20, column, width, kText, kBack, label, card.fields[field]);
  DrawBox(20, 1, 20, 80, box::kClear, kText, kBack, "");  // the editor's row, cleared
  showCard(card);
}

// Done: true to save, false to go back to the menu; `leave` is set when the
// card is to be left unsaved.
bool askToSave(bool& leave) {
  int16_t selection = 0;
  SelectButton(14, 30, box::kDouble, kText, kFrame, kBack, "Save Discard Back", " Done ", selection);
  DrawBox(14, 30, 16, 80, box::kClear, kText, kBack, "");
  leave = selection == 2;
  return selection == 1;
}

// Esc in the menu: true when the user leaves without saving.
bool askToLeave() {
  for (;;) {
    int16_t column = 0;
    Text answer;
    PromptKey(20, column, kText, kBack, "Leave without saving? (Y/N)", answer);
    DrawBox(20, 1, 20, 80, box::kClear, kText, kBack, "");
    const Text upper = text::upper(answer);
    if (upper == "Y" || upper == "N") return upper == "Y";
    SoundChime();
  }
}

// Runs the card's menu until the card is saved (true) or left (false).
bool fillIn(Card& card) {
  drawScreen(card);
  const TextList items = {" Edit ", "Name", "Phone", "E-mail", "Done"};
  for (;;) {
    int16_t choice = -1;  // -1: Esc may leave the menu
    ShowMenu(5, 5, box::kDouble, 0, kText, kFrame, kBack, kDone, items, "", choice);
    if (choice == 0) {
      if (askToLeave()) return false;
    } else if (choice == kDone) {
      bool leave = false;
      if (askToSave(leave)) return true;
      if (leave) return false;
    } else {
      editField(card, static_cast<size_t>(choice - 1));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int screen = screenDescriptor();
  if (!terminalOnStandardInput() || screen < 0) {
    std::fprintf(stderr, "contact_card: needs a terminal on standard input and on standard output or error\n");
    return 2;
  }
  Card card;
  if (argc == 2) card.fields[0] = text::left(fromUtf8(argv[1]), kFieldWidth);

  bool saved = false;
  try {
    PcConfig config;
    config.display = Display::FullScreen;
    config.outputDescriptor = screen;
    config.environment = hostEnvironment();
    VirtualPc virtualPc(std::move(config));  // the terminal is given back when it ends
    saved = fillIn(card);
  } catch (const ErrorStop& stop) {
    std::fprintf(stderr, "contact_card: %s\n", describe(stop).c_str());
    return kErrorStopExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "contact_card: %s\n", error.what());
    return 1;
  }
  if (!saved) {
    std::fprintf(stderr, "contact_card: not saved\n");
    return 1;
  }
  for (size_t k = 0; k < card.fields.size(); ++k)
    std::printf("%s: %s\n", kLabels[k], toUtf8(text::trimRight(card.fields[k])).c_str());
  return 0;
}
