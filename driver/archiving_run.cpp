// The per-file run: the target directory is read into the file table once
// (a table of 255 rows, or one sized to every match when more match),
// and every row that is a non-empty file whose name holds neither the
// program's own name nor "ZIP" is handed to the archiver through the command
// processor, one archive per file. Esc stops between two files. A run whose
// program ends with a code other than 0 is a file that could not be archived.
#include <algorithm>
#include <limits>
#include <string>

#include "biosutil.h"
#include "command_processor_call.h"
#include "driver.h"
#include "standard_error.h"
#include "target_problem.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

constexpr size_t kMaxArchiverCommand = 124;
constexpr int kArchiverStopped = 255;  // the archiver's code for Esc while it waited
constexpr int16_t kTableRows = 255;
constexpr int16_t kLargestTable = std::numeric_limits<int16_t>::max();

void printLine(const Text& line) { pc::console::print(line, true); }

void printAborted() {
  printLine("");
  printLine("User Aborted Process");
}

Text failureLine(long failedCount) {
  return "lx_orb: " + std::to_string(failedCount) + (failedCount == 1 ? " file" : " files") + " could not be archived";
}

// The target scanned into a table of 255 rows, or, when more entries match,
// into one with a row for each (scanned again while the directory grows);
// only beyond the largest table are entries left out.
FileTable scanTarget(const Text& searchSpec, int16_t& entryCount) {
  int32_t rows = kTableRows;
  for (;;) {
    FileTable table(static_cast<int16_t>(rows));
    Text spec = searchSpec;
    ScanDirectory(spec, table, "DAN", entryCount);
    if (table.entriesLeftOut == 0 || rows == kLargestTable) return table;
    rows = std::min<int32_t>(kLargestTable, rows + table.entriesLeftOut);
  }
}

}  // namespace

RunOutcome runArchiving(const Target& target) {
  int16_t entryCount = 0;
  FileTable fileTable = scanTarget(target.searchSpec, entryCount);
  float processedCount = 0;
  long failedCount = 0;
  bool stopped = false;

  // The row counts in a wider type: the largest table's last row is the
  // highest an int16_t holds.
  const int32_t lastRow = entryCount;
  for (int32_t row = 1; row <= lastRow; ++row) {
    const Text typed = pc::pollKey();
    if (typed.size() == 1 && text::code(typed[0]) == key::kEsc) {
      stopped = true;
      printAborted();
      break;
    }
    const Text& name = fileTable.cell(static_cast<int16_t>(row), 0);
    if (text::contains(name, "LX_ORB") || text::contains(name, "ZIP")) continue;
    if (text::value(fileTable.cell(static_cast<int16_t>(row), 3)) == 0) continue;

    printLine("");
    pc::console::setColours(colour::kYellow, colour::kBlack);
    printLine("Processing file " + name + " (Hit ESC to abort) ");
    pc::console::setColours(colour::kWhite, colour::kBlack);

    long dot = text::find(name, ".");
    Text baseName = dot == 0 ? name : text::left(name, dot - 1);
    Text directory = target.drivePart + target.dirPart;
    Text archiverCommand = "pkzip " + directory + baseName + " " + directory + name;
    if (archiverCommand.size() > kMaxArchiverCommand)
      lxorb::errorStop(lxorb::StopKind::InvalidArgument,
                       "the command for " + directory + text::trimRight(name) + " is " +
                           std::to_string(archiverCommand.size()) +
                           " characters long, and DOS takes 124 for the command processor: a shorter directory "
                           "path will do");
    const int archiverCode = runThroughCommandProcessor(commandProcessor(), archiverCommand);
    processedCount += 1;
    if (archiverCode == kArchiverStopped) {  // Esc, while the archiver waited: the run stops at once
      stopped = true;
      printAborted();
      break;
    }
    if (archiverCode != 0) ++failedCount;
  }

  pc::console::setColours(colour::kYellow, colour::kBlack);
  printLine("");
  if (fileTable.entriesLeftOut > 0)
    printLine(std::to_string(fileTable.entriesLeftOut) +
              " more matching entries were left out: one run takes at most " + std::to_string(fileTable.highestRow()));
  if (failedCount > 0) printErrorLine(failureLine(failedCount));
  // A drive or directory that is not there, or could not be read, is a failure too, not an empty match.
  if (entryCount == 0) {
    if (TargetProblem problem = targetProblem(target); problem != TargetProblem::None) {
      printErrorLine(targetProblemLine(problem, target));
      ++failedCount;
    }
  }
  printLine(text::signedDigits(static_cast<long>(processedCount)) + " files processed");
  pc::console::setColours(colour::kWhite, colour::kBlack);
  return {failedCount, stopped};
}
