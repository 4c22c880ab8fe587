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
#include "driver.h"
#include "standard_error.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

constexpr size_t kMaxArchiverCommand = 124;
constexpr int16_t kTableRows = 255;
constexpr int16_t kLargestTable = std::numeric_limits<int16_t>::max();
constexpr uint16_t kEnvironmentSize = 0x8000;  // the most an environment block can hold

void printLine(const Text& line) { pc::console::print(line, true); }

// The command processor: the text behind the first environment string that
// begins with exactly "COMSPEC=", else "\COMMAND.COM".
Text commandProcessor() {
  uint16_t environment = pc::peekWord(programSegmentPrefix(), 0x2C);
  const Text key = "COMSPEC=";
  uint16_t offset = 0;
  while (offset < kEnvironmentSize) {
    Text entry;
    for (char c; offset < kEnvironmentSize && (c = static_cast<char>(pc::peek(environment, offset))) != '\0'; ++offset)
      entry += c;
    ++offset;
    if (entry.empty()) break;
    if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
  }
  return "\\COMMAND.COM";
}

// The exit code of the program that ended last, as DOS gives it (4Dh).
int lastExitCode() {
  DosRegs regs;
  regs.ax = 0x4D00;
  int16_t dos = 0x21;
  CallInterrupt(dos, regs, regs);
  return regs.ax & 0xFF;
}

// Runs a command line through the command processor with the driver's own
// environment, waits for it to end and returns its exit code. A command
// processor that cannot be started is an error stop: for lack of memory on
// DOS error 8, else for an invalid argument.
int runThroughCommandProcessor(const Text& program, const Text& command) {
  Text tail = "/C " + command;
  Text tailBlock = text::byteChar(static_cast<int>(tail.size())) + tail + "\r";
  pc::Placement name(program + '\0');
  pc::Placement tailText(tailBlock);
  // Environment segment 0 (the caller's), the tail's offset and segment, no FCBs.
  Text block(14, '\0');
  block[2] = text::byteChar(tailText.offset() & 0xFF);
  block[3] = text::byteChar(tailText.offset() >> 8);
  block[4] = text::byteChar(tailText.segment() & 0xFF);
  block[5] = text::byteChar(tailText.segment() >> 8);
  pc::Placement parameters(block);

  DosRegsX regs;
  regs.ax = 0x4B00;
  regs.dx = static_cast<int16_t>(name.offset());
  regs.ds = static_cast<int16_t>(name.segment());
  regs.bx = static_cast<int16_t>(parameters.offset());
  regs.es = static_cast<int16_t>(parameters.segment());
  int16_t dos = 0x21;
  CallInterruptX(dos, regs, regs);
  if ((regs.flags & 1) == 0) return lastExitCode();
  int error = static_cast<uint16_t>(regs.ax);
  Text where = "starting the command processor " + program + " (DOS error " + std::to_string(error) + ")";
  lxorb::errorStop(error == 8 ? lxorb::StopKind::OutOfMemory : lxorb::StopKind::InvalidArgument, where);
}

// Whether a target in which the scan found nothing could not be read at all:
// DOS's own answer to a search for it, other than "no such file" (2), "no
// such directory" (3) or "no more files" (18). The search buffer is the
// program's own for the call; the caller's is given back.
bool unreadableTarget(const Text& searchSpec) {
  int16_t dos = 0x21;
  DosRegsX dta;
  dta.ax = 0x2F00;
  CallInterruptX(dos, dta, dta);
  pc::Placement buffer(Text(43, '\0'));
  DosRegsX set;
  set.ax = 0x1A00;
  set.dx = static_cast<int16_t>(buffer.offset());
  set.ds = static_cast<int16_t>(buffer.segment());
  CallInterruptX(dos, set, set);
  pc::Placement spec(searchSpec + '\0');
  DosRegsX find;
  find.ax = 0x4E00;
  find.cx = kSearchAll;
  find.dx = static_cast<int16_t>(spec.offset());
  find.ds = static_cast<int16_t>(spec.segment());
  CallInterruptX(dos, find, find);
  DosRegsX restore;
  restore.ax = 0x1A00;
  restore.dx = dta.bx;
  restore.ds = dta.es;
  CallInterruptX(dos, restore, restore);
  const int error = (find.flags & 1) ? static_cast<uint16_t>(find.ax) : 0;
  return error != 0 && error != 2 && error != 3 && error != 18;
}

Text failureLine(long failedCount) {
  return std::to_string(failedCount) + (failedCount == 1 ? " file" : " files") + " could not be archived";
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

long runArchiving(const Target& target) {
  int16_t entryCount = 0;
  FileTable fileTable = scanTarget(target.searchSpec, entryCount);
  float processedCount = 0;
  long failedCount = 0;

  // The row counts in a wider type: the largest table's last row is the
  // highest an int16_t holds.
  const int32_t lastRow = entryCount;
  for (int32_t row = 1; row <= lastRow; ++row) {
    const Text typed = pc::pollKey();
    if (typed.size() == 1 && text::code(typed[0]) == key::kEsc) {
      printLine("");
      printLine("User Aborted Process");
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
                       "command line for the command processor longer than 124 characters");
    if (runThroughCommandProcessor(commandProcessor(), archiverCommand) != 0) ++failedCount;
    processedCount += 1;
  }

  pc::console::setColours(colour::kYellow, colour::kBlack);
  printLine("");
  if (fileTable.entriesLeftOut > 0)
    printLine(std::to_string(fileTable.entriesLeftOut) +
              " more matching entries were left out: one run takes at most " + std::to_string(fileTable.highestRow()));
  if (failedCount > 0) printErrorLine(failureLine(failedCount));
  // A directory that could not be read is a failure too, not an empty match.
  if (entryCount == 0 && unreadableTarget(target.searchSpec)) {
    printErrorLine("The directory " + target.drivePart + target.dirPart + " could not be read");
    ++failedCount;
  }
  printLine(text::signedDigits(static_cast<long>(processedCount)) + " files processed");
  pc::console::setColours(colour::kWhite, colour::kBlack);
  return failedCount;
}
