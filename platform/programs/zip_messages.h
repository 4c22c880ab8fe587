#pragma once
// What PKZIP says: one line per file on standard output, every failure on
// standard error, names in code page 437 as the console shows them.
#include <string>

#include "platform/common/dos_error.h"
#include "platform/hardware/backend.h"
#include "platform/programs/zip_operands.h"

namespace pc {

class Machine;
namespace zip {
struct Outcome;
struct EntryReport;
}  // namespace zip

// A line of PKZIP's output; a failure unless said otherwise.
struct ZipLine {
  std::string text;
  ConsoleStream stream = ConsoleStream::Error;
};

void say(Machine& machine, const ZipLine& line);
void sayError(Machine& machine, const std::string& text);

// A host name as the console shows it: in code page 437, or, where the code
// page lacks one of its characters, by its DOS name (never with '?' in their
// place, so that two names never look the same).
std::string shownName(const std::string& hostName, const std::string& dosName);

// What is wrong with the archive's name, in DOS's words; locating it answers
// 2 only for a last component that is no DOS name.
std::string archiveNameProblem(DosError error);

// "  NAME  not found", "  PATTERN  no file matches".
ZipLine missingLine(const MissingOperand& missing);
// "  NAME  cannot be read: why", or "not added" when memory ran out.
ZipLine unreadableLine(const std::string& fileShown, const zip::Outcome& outcome);
// "  NAME  is the archive itself; not added".
ZipLine archiveItselfLine(const std::string& fileShown);

// What is wrong with an existing archive that could not be opened, after its name.
std::string openProblemText(const zip::Outcome& outcome);
// "PKZIP: ARCHIVE not written, why; nothing was changed".
std::string notWrittenText(const std::string& archiveDosPath, const zip::Outcome& outcome);

// "  NAME  added, ..." or, naming the archive, "  NAME  added to ARCHIVE, ...".
std::string reportText(const zip::EntryReport& report, const std::string& fileShown, const std::string& archiveShown);

}  // namespace pc
