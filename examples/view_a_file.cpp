// view_a_file: shows a text file on the full screen of the terminal, to look
// through with the arrow keys, PgUp, PgDn, Home and End until Esc.
//
//   view_a_file NOTES.TXT
//
// The file is named as DOS sees it on drive C:, the current directory: its
// own name when that is a DOS name already, else the alias the directory
// listings show (NOTES~1.TXT); "/" or "\" separate folders. A UTF-8 line is
// shown in code page 437, the screen's, where it has the characters; tabs
// stop every 8 columns.
//
// A small program of SCRNUTIL: ReadTextLines reads the file into a list and
// ViewTextLines shows it, in a box as large as the screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "scrnutil.h"
#include "virtual_pc.h"

using namespace lxorb;

namespace {

constexpr const char* kUsage =
    "usage: view_a_file FILE\n"
    "  shows the text file FILE of the current directory (its DOS name, such as NOTES.TXT);\n"
    "  the arrow keys, PgUp, PgDn, Home and End scroll, Esc leaves\n";

constexpr int16_t kMostLines = 10000;  // a longer file shows its first lines and a row of asterisks
constexpr int16_t kTabStop = 8;
constexpr int16_t kText = colour::kBrightWhite, kFrame = colour::kYellow, kBack = colour::kBlue;

// A line as the screen shows it: a UTF-8 line in code page 437, the
// screen's, when the code page has every character of it (a line that is no
// UTF-8 loses characters so, and is shown byte for byte), tabs as blanks.
Text shownLine(const Text& line) {
  const Text converted = fromUtf8(line, '?');
  const auto marks = [](const Text& t) { return std::count(t.begin(), t.end(), '?'); };
  const Text cp437 = marks(converted) == marks(line) ? converted : line;
  Text shown;
  for (char c : cp437) {
    if (c != '\t')
      shown += c;
    else
      shown += text::spaces(kTabStop - static_cast<long>(shown.size()) % kTabStop);
  }
  return shown;
}

// Shows the file; false when there is none of that name (nothing is shown).
bool viewFile(const Text& name) {
  TextList lines(kMostLines + 1);
  int16_t count = 0;
  ReadTextLines(name, count, lines);
  if (count == 0) return false;
  const int16_t shown = count < 0 ? static_cast<int16_t>(-count) : count;
  for (int16_t k = 1; k <= shown; ++k) lines[static_cast<size_t>(k)] = shownLine(lines[static_cast<size_t>(k)]);
  if (count < 0) lines[static_cast<size_t>(shown)] = text::repeat(76, '*');  // the file goes on

  DrawBox(1, 1, 25, 80, box::kClear, kText, kBack, "");
  int16_t column = 0;
  PrintAt(25, column, kText, kBack, "\x18 \x19 PgUp PgDn Home End scroll   Esc leaves");
  int16_t height = 22;
  ViewTextLines(1, 1, kText, kFrame, kBack, box::kDouble, shown, height, 76, lines, " " + text::upper(name) + " ", 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '\0') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!terminalOnStandardInput()) {
    std::fprintf(stderr, "view_a_file: needs a terminal on standard input\n");
    return 2;
  }
  const Text name = fromUtf8(argv[1]);
  bool found = false;
  try {
    PcConfig config;
    config.display = Display::FullScreen;
    config.environment = hostEnvironment();
    VirtualPc virtualPc(std::move(config));  // the terminal is given back when it ends
    found = viewFile(name);
  } catch (const ErrorStop& stop) {
    std::fprintf(stderr, "view_a_file: %s\n", describe(stop).c_str());
    return kErrorStopExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "view_a_file: %s\n", error.what());
    return 1;
  }
  if (!found) {
    std::fprintf(stderr, "view_a_file: no file %s in the current directory, or it is empty\n", argv[1]);
    return 1;
  }
  return 0;
}
