// The per-file run: the target directory is read into the file table once
// (a table of 255 rows, or one sized to every match when more match, and
// beyond the largest table in parts of one table each; see target_parts.h),
// and every row that is a non-empty file whose name holds neither the
// program's own name nor "ZIP" is handed to the archiver through the command
// processor, one archive per file. Esc stops between two files. A run whose
// program ends with a code other than 0 is a file that could not be archived.
#include <string>

#include "biosutil.h"
#include "command_processor_call.h"
#include "driver.h"
#include "standard_error.h"
#include "target_parts.h"
#include "target_problem.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

constexpr size_t kMaxArchiverCommand = 124;
constexpr int kArchiverStopped = 255;  // the archiver's code for Esc while it waited

void printLine(const Text& line) { pc::console::print(line, true); }

Text failureLine(long failedCount) {
  return "lx_orb: " + std::to_string(failedCount) + (failedCount == 1 ? " file" : " files") + " could not be archived";
}

// What the walk over the rows has come to.
struct Walk {
  float processedCount = 0;  // archiver runs made
  long failedCount = 0;
  bool stopped = false;  // by Esc
};

// The rows of one part of the target, in order; false when Esc stopped the run.
bool walkRows(const FileTable& fileTable, int16_t entryCount, const Target& target, Walk& walk) {
  // The row counts in a wider type: the largest table's last row is the
  // highest an int16_t holds.
  const int32_t lastRow = entryCount;
  for (int32_t row = 1; row <= lastRow; ++row) {
    const Text typed = pc::pollKey();
    if (typed.size() == 1 && text::code(typed[0]) == key::kEsc) return false;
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
    walk.processedCount += 1;
    if (archiverCode == kArchiverStopped) return false;  // Esc, while the archiver waited: the run stops at once
    if (archiverCode != 0) ++walk.failedCount;
  }
  return true;
}

}  // namespace

RunOutcome runArchiving(const Target& target) {
  Walk walk;
  TargetParts parts(target.searchSpec);
  FileTable fileTable;
  int16_t entryCount = 0;
  bool anyEntry = false;
  while (!walk.stopped && parts.next(fileTable, entryCount)) {
    anyEntry |= entryCount > 0;
    if (!walkRows(fileTable, entryCount, target, walk)) {
      walk.stopped = true;
      printLine("");
      printLine("User Aborted Process");
    }
  }

  pc::console::setColours(colour::kYellow, colour::kBlack);
  printLine("");
  if (walk.failedCount > 0) printErrorLine(failureLine(walk.failedCount));
  // A drive or directory that is not there, or could not be read, is a failure too, not an empty match.
  if (!anyEntry) {
    if (TargetProblem problem = targetProblem(target); problem != TargetProblem::None) {
      printErrorLine(targetProblemLine(problem, target));
      ++walk.failedCount;
    }
  }
  printLine(text::signedDigits(static_cast<long>(walk.processedCount)) + " files processed");
  pc::console::setColours(colour::kWhite, colour::kBlack);
  return {walk.failedCount, walk.stopped};
}
