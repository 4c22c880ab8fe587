// pick_a_file: lists the files of the current directory in a pick list on the
// full screen of the terminal and, once one is chosen with Enter, prints its
// name as DOS shows it. The screen goes to standard output, or to standard
// error when standard output is not a terminal, so `name=$(pick_a_file)` works.
//
// A small program of both libraries: BIOSUTIL scans the directory, SCRNUTIL
// draws the box and runs the pick list. The virtual PC they run on is started
// first, with the current directory as drive C:.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "biosutil.h"
#include "scrnutil.h"
#include "virtual_pc.h"

using namespace lxorb;

namespace {

constexpr const char* kUsage =
    "usage: pick_a_file\n"
    "  lists the files of the current directory; Enter chooses one, whose DOS name is\n"
    "  printed on standard output when the screen is gone\n";

// The look of the screen.
constexpr int16_t kText = colour::kBrightWhite, kFrame = colour::kYellow, kBack = colour::kBlue;
constexpr int16_t kListTop = 4, kMostRows = 17;  // the list's box ends on row 22 at most
constexpr int16_t kNameWidth = 12, kSizeWidth = 12, kItemWidth = kNameWidth + kSizeWidth;

// The terminal to draw on: standard output, else standard error; -1 when
// neither is one.
int screenDescriptor() {
  if (::isatty(STDOUT_FILENO)) return STDOUT_FILENO;
  if (::isatty(STDERR_FILENO)) return STDERR_FILENO;
  return -1;
}

struct FileList {
  Text directory;           // the directory scanned, as DOS names it
  std::vector<Text> names;  // the files' names, names[k] for item k (names[0] unused)
  TextList items;           // the pick list's rows: name and size
  int32_t entriesLeftOut = 0;
};

// The files of the current directory; directories and the volume label are left out.
FileList scanFiles() {
  FileList files;
  GetCurrentDirectory(files.directory);
  FileTable table;
  Text fileSpec;  // empty: every entry of the current directory
  int16_t count = 0;
  ScanDirectory(fileSpec, table, "NRHSA", count);
  files.entriesLeftOut = table.entriesLeftOut;
  files.names.emplace_back();
  files.items.emplace_back();
  for (int16_t row = 1; row <= count; ++row) {
    if (text::contains(table.cell(row, 4), "D")) continue;  // a hidden or read-only directory passes the filter
    const Text size = text::trimLeft(table.cell(row, 3));
    files.names.push_back(text::trimRight(table.cell(row, 0)));
    files.items.push_back(text::field(table.cell(row, 0), kNameWidth) +
                          text::spaces(kSizeWidth - static_cast<long>(size.size())) + size);
  }
  return files;
}

void drawScreen(const FileList& files, int16_t fileCount) {
  DrawBox(1, 1, 25, 80, box::kDouble, kFrame, kBack, " Pick a file ");
  Text heading = files.directory + "  -  " + std::to_string(fileCount) + (fileCount == 1 ? " file" : " files");
  if (files.entriesLeftOut > 0) heading += ", " + std::to_string(files.entriesLeftOut) + " more entries not listed";
  int16_t centred = 0;
  PrintAt(2, centred, kText, kBack, heading);
  centred = 0;
  PrintAt(24, centred, kText, kBack, "\x18 \x19 PgUp PgDn Home End move   Enter chooses   Ctrl-C leaves");
}

// Shows the list and returns the name chosen.
Text pickFile(const FileList& files) {
  const auto count = static_cast<int16_t>(files.items.size() - 1);
  drawScreen(files, count);
  int16_t height = kMostRows, choice = 0;
  Text marks;  // no marking: Space does nothing
  const int16_t left = (kScreenColumns - (kItemWidth + 6)) / 2 + 1;
  PickFromList(kListTop, left, kText, kFrame, kBack, box::kSingle + box::kShadow, count, height, kItemWidth,
               files.items, " Files ", choice, marks);
  return files.names[static_cast<size_t>(choice)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int screen = screenDescriptor();
  if (!lxorb::terminalOnStandardInput() || screen < 0) {
    std::fprintf(stderr, "pick_a_file: needs a terminal on standard input and on standard output or error\n");
    return 2;
  }

  Text chosen;
  // What the host could not read is told once the terminal is given back.
  std::vector<std::string> problems;
  auto tellProblems = [&problems] {
    for (const std::string& line : problems) std::fprintf(stderr, "pick_a_file: %s\n", line.c_str());
  };
  try {
    lxorb::PcConfig config;
    config.display = lxorb::Display::FullScreen;
    config.outputDescriptor = screen;
    config.environment = lxorb::hostEnvironment();
    config.hostProblem = [&problems](const std::string& line) { problems.push_back(line); };
    lxorb::VirtualPc virtualPc(std::move(config));  // the terminal is given back when it ends
    FileList files = scanFiles();
    if (files.items.size() > 1) chosen = pickFile(files);
  } catch (const lxorb::ErrorStop& stop) {
    tellProblems();
    std::fprintf(stderr, "pick_a_file: %s\n", lxorb::describe(stop).c_str());
    return lxorb::kErrorStopExitCode;
  } catch (const std::exception& error) {
    tellProblems();
    std::fprintf(stderr, "pick_a_file: %s\n", error.what());
    return 1;
  }
  tellProblems();
  if (chosen.empty()) {
    std::fprintf(stderr, "pick_a_file: no files in the current directory\n");
    return 1;
  }
  std::printf("%s\n", lxorb::toUtf8(chosen).c_str());
  return 0;
}
