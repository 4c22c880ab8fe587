/*
 * Words what PKZIP tells its user, from the outcome of an archive update or of a single file. Most
 * functions only build text, either a whole line with its stream or a phrase to follow a name; say
 * and sayError do the printing. No state is kept between calls, so the order of calls is free.
 */
#include "platform/programs/zip_messages.h"

#include "platform/board/machine.h"
#include "platform/common/cp437.h"
#include "platform/zip/zip_update.h"

namespace pc {

void say(Machine& machine, const ZipLine& line) { machine.console().print(line.text, true, line.stream); }
void sayError(Machine& machine, const std::string& text) { say(machine, {text, ConsoleStream::Error}); }

// NUL stands for a character the code page lacks, because a host file name can't contain one,
// whereas it may contain a real '?'. A single such character makes the whole name fall back to the
// DOS name.
std::string shownName(const std::string& hostName, const std::string& dosName) {
  const std::string inCodePage = cp437::fromUtf8(hostName, '\0');
  return inCodePage.find('\0') == std::string::npos ? inCodePage : dosName;
}

std::string archiveNameProblem(DosError error) {
  return error == DosError::FileNotFound ? "not a valid name" : dosErrorText(error);
}

ZipLine missingLine(const MissingOperand& missing) {
  return {"  " + missing.operand + (missing.pattern ? "  no file matches" : "  not found")};
}

// Running out of memory or inconsistent data does not mean the file was unreadable, so these two
// get the neutral wording.
ZipLine unreadableLine(const std::string& fileShown, const zip::Outcome& outcome) {
  const char* why = outcome.problem == zip::Problem::OutOfMemory || outcome.problem == zip::Problem::Inconsistent
                        ? "  not added: "
                        : "  cannot be read: ";
  return {"  " + fileShown + why + outcome.detail};
}

ZipLine archiveItselfLine(const std::string& fileShown) {
  return {"  " + fileShown + "  is the archive itself; not added", ConsoleStream::Output};
}

// Each text is a predicate, to be put after the archive's name. The detail is given only for a
// damaged archive and in the default case, which takes every other problem.
std::string openProblemText(const zip::Outcome& outcome) {
  switch (outcome.problem) {
    case zip::Problem::NotAnArchive: return "is not a ZIP archive; it is left as it was";
    case zip::Problem::Inconsistent: return "is damaged (" + outcome.detail + "); it is left as it was";
    case zip::Problem::ReadOnly: return "is read-only";
    default: return "cannot be opened: " + outcome.detail;
  }
}

std::string notWrittenText(const std::string& archiveDosPath, const zip::Outcome& outcome) {
  // A problem not listed here adds no reason of its own, so the detail follows "not written, "
  // directly.
  const std::string why = outcome.problem == zip::Problem::DiskFull        ? "the disk is full: "
                          : outcome.problem == zip::Problem::FileSizeLimit ? "the file size limit is reached: "
                          : outcome.problem == zip::Problem::TemporaryFile
                              ? "no temporary file can be made in " + directoryOf(archiveDosPath) + ": "
                          : outcome.problem == zip::Problem::OutOfMemory ? "out of memory: "
                                                                         : "";
  return "PKZIP: " + archiveDosPath + " not written, " + why + outcome.detail + "; nothing was changed";
}

// An up to date file is settled first, and its other report fields are not looked at. An empty
// archiveShown leaves the archive out of the line. A.TXT replaced in B.ZIP and deflated from 1000
// to 400 bytes reads "A.TXT  replaced in B.ZIP, deflated, 1000 -> 400 bytes", after two blanks.
std::string reportText(const zip::EntryReport& report, const std::string& fileShown, const std::string& archiveShown) {
  if (report.upToDate) return "  " + fileShown + "  up to date" + (archiveShown.empty() ? "" : " in " + archiveShown);
  std::string line = "  " + fileShown + (report.replaced ? "  replaced" : "  added");
  if (!archiveShown.empty()) line += (report.replaced ? " in " : " to ") + archiveShown;
  if (!report.deflated) return line + ", stored, " + std::to_string(report.size) + " bytes";
  return line + ", deflated, " + std::to_string(report.size) + " -> " + std::to_string(report.storedSize) + " bytes";
}

}  // namespace pc
