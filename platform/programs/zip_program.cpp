// PKZIP.EXE: "PKZIP zipfile file..." puts the files into the archive, each
// under its host name without a path, replacing an entry of the same name
// (matched without regard to case). ".ZIP" is appended to a zipfile name
// without an extension; the files may hold wild cards. It prints one line per
// file and ends with one of these exit codes.
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/programs/builtin_programs.h"
#include "platform/common/ascii_case.h"
#include "platform/common/cp437.h"
#include "platform/dosfs/dos_names.h"
#include "platform/board/machine.h"
#include "platform/common/registers.h"
#include "platform/zip/deflate_read_ahead.h"
#include "platform/programs/zip_progress_line.h"
#include "platform/zip/zip_update.h"

namespace pc {

namespace {

namespace exit_code {
constexpr uint8_t kDone = 0;
constexpr uint8_t kNotAnArchive = 2;
constexpr uint8_t kDamagedArchive = 3;
constexpr uint8_t kNothingToAdd = 12;
constexpr uint8_t kDiskFull = 14;  // and any other failure to write the archive
constexpr uint8_t kBadParameters = 16;
constexpr uint8_t kCannotOpen = 18;
}  // namespace exit_code

constexpr size_t kMaxHostName = 255;

// A file's report goes to standard output, a failure to standard error.
struct Line {
  std::string text;
  ConsoleStream stream = ConsoleStream::Error;
};

void say(Machine& machine, const Line& line) { machine.console().print(line.text, true, line.stream); }
void sayError(Machine& machine, const std::string& text) { say(machine, {text, ConsoleStream::Error}); }

std::vector<std::string> words(const std::string& tail) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    size_t end = at;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t') ++end;
    if (end > at) out.push_back(tail.substr(at, end - at));
    at = end;
  }
  return out;
}

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The parts of a full DOS path such as C:\DOCS\REPORT.TXT.
std::string directoryOf(const std::string& dosPath) { return dosPath.substr(0, dosPath.rfind('\\') + 1); }
std::string nameOf(const std::string& dosPath) { return dosPath.substr(dosPath.rfind('\\') + 1); }
std::string stemOf(const std::string& dosName) { return dosName.substr(0, dosName.find('.')); }
std::string extensionOf(const std::string& dosName) {
  size_t dot = dosName.find('.');
  return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

// A zipfile name without an extension gets ".ZIP".
std::string withArchiveExtension(const std::string& name) {
  size_t start = name.find_last_of(":\\/");
  start = start == std::string::npos ? 0 : start + 1;
  return name.find('.', start) == std::string::npos ? name + ".ZIP" : name;
}

// The host name of a new archive made for one file whose DOS name has the
// archive's stem: the file's host stem and the archive's extension in the case
// of the file's own (capitals only when its letters are all capitals), so a
// long host name survives the 8.3 view.
std::string archiveNameFor(const std::string& fileHostName, const std::string& extension) {
  size_t dot = fileHostName.rfind('.');
  bool hasExtension = dot != std::string::npos && dot != 0;
  std::string stem = hasExtension ? fileHostName.substr(0, dot) : fileHostName;
  auto letterCase = [](const std::string& sample, bool& anyLetter) {
    bool lower = false;
    for (char c : sample) {
      if (c >= 'a' && c <= 'z') lower = true;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) anyLetter = true;
    }
    return !lower;
  };
  bool anyLetter = false;
  bool capitals = hasExtension ? letterCase(fileHostName.substr(dot + 1), anyLetter) : false;
  if (!anyLetter) capitals = letterCase(fileHostName, anyLetter) && anyLetter;
  std::string styled = extension;
  if (!capitals)
    for (char& c : styled)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return styled.empty() ? stem : stem + "." + styled;
}

// What is wrong with the archive's name, in DOS's words; locating it answers
// 2 only for a last component that is no DOS name.
std::string archiveNameProblem(DosError error) {
  return error == DosError::FileNotFound ? "not a valid name" : dosErrorText(error);
}

// The name a host file has in the archive: its host name (which never holds
// a slash) with each backslash as '_'. ZIP readers of DOS and Windows take a
// backslash for a directory separator, so a host file named "..\x.txt" would
// unpack outside the directory it is unpacked into.
std::string entryNameOf(const std::string& hostName) {
  std::string name = hostName;
  for (char& c : name)
    if (c == '\\') c = '_';
  return name;
}

// The console shows code page 437; host names are UTF-8.
std::string shown(const std::string& hostName) { return cp437::fromUtf8(hostName); }

// A file to add: where it is on the host and how the user named it.
struct FileToAdd {
  std::string dosPath;
  SharedFd directory;
  std::string hostName;
  bool fromPattern = false;
};

// The regular files a pattern matches, in DOS order; names that begin with a
// dot are hidden from DOS and left out.
std::vector<FileToAdd> expandPattern(DosFileSystem& files, const std::string& pattern) {
  std::vector<FileToAdd> out;
  DosPath path;
  if (files.parse(pattern, LastComponent::Pattern, path) != DosError::None || path.components.empty()) return out;
  Drive* drive = files.drive(path);
  if (!drive || drive->builtIn) return out;
  SharedFd directory;
  if (files.openDirectory(path, path.components.size() - 1, directory) != DosError::None) return out;
  std::optional<std::string> wanted = dos_names::patternTemplate(path.components.back());
  if (!wanted) return out;
  std::string directoryPath = directoryOf(path.text());
  for (const DosNameTable::Entry& entry : files.readDirectory(directory.get()).names.entries()) {
    if (entry.hostName.empty() || entry.hostName[0] == '.') continue;
    if (!dos_names::matches(*wanted, entry.templateForm)) continue;
    std::string hostName(entry.hostName);
    struct stat status {};
    if (::fstatat(directory.get(), hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    out.push_back({directoryPath + std::string(entry.dosName), directory, std::move(hostName), true});
  }
  return out;
}

uint8_t exitCodeFor(zip::Problem problem) {
  switch (problem) {
    case zip::Problem::None: return exit_code::kDone;
    case zip::Problem::NotAnArchive: return exit_code::kNotAnArchive;
    case zip::Problem::Inconsistent: return exit_code::kDamagedArchive;
    case zip::Problem::ReadOnly:
    case zip::Problem::CannotOpen: return exit_code::kCannotOpen;
    case zip::Problem::DiskFull:
    case zip::Problem::FileSizeLimit:
    case zip::Problem::TemporaryFile:
    case zip::Problem::WriteFailed:
    case zip::Problem::OutOfMemory: return exit_code::kDiskFull;
  }
  return exit_code::kDiskFull;
}

std::string openProblemText(const zip::Outcome& outcome) {
  switch (outcome.problem) {
    case zip::Problem::NotAnArchive: return "is not a ZIP archive; it is left as it was";
    case zip::Problem::Inconsistent: return "is damaged (" + outcome.detail + "); it is left as it was";
    case zip::Problem::ReadOnly: return "is read-only";
    default: return "cannot be opened: " + outcome.detail;
  }
}

// Whether a file's line names the archive: when it is not simply the DOS
// base name of the file with ".ZIP" (a long host name, an archive that other
// files share), a user would not know where to look.
bool archiveWorthNaming(const std::string& fileDosName, const std::string& archiveHostName, bool joinedOthers) {
  return joinedOthers || asciiUpper(archiveHostName) != stemOf(fileDosName) + ".ZIP";
}

// "  NAME  added, ..." or, naming the archive, "  NAME  added to ARCHIVE, ...".
std::string reportText(const zip::EntryReport& report, const std::string& archiveShown) {
  if (report.upToDate)
    return "  " + shown(report.name) + "  up to date" + (archiveShown.empty() ? "" : " in " + archiveShown);
  std::string line = "  " + shown(report.name) + (report.replaced ? "  replaced" : "  added");
  if (!archiveShown.empty()) line += (report.replaced ? " in " : " to ") + archiveShown;
  if (!report.deflated) return line + ", stored, " + std::to_string(report.size) + " bytes";
  return line + ", deflated, " + std::to_string(report.size) + " -> " + std::to_string(report.storedSize) + " bytes";
}

}  // namespace

uint8_t runZipProgram(Machine& machine, const std::string& tail, zip::DeflateReadAhead* readAhead) {
  DosFileSystem& files = machine.dos().fileSystem;
  std::vector<std::string> operands = words(tail);
  if (operands.empty()) {
    sayError(machine, "Usage: PKZIP zipfile file...");
    return exit_code::kBadParameters;
  }
  const std::string archiveOperand = withArchiveExtension(operands[0]);
  if (hasWildcards(archiveOperand)) {
    sayError(machine, "PKZIP: " + archiveOperand + ": an archive name holds no wild cards");
    return exit_code::kBadParameters;
  }
  HostLocation archive;
  if (DosError error = files.locate(archiveOperand, archive); error != DosError::None) {
    sayError(machine, "PKZIP: " + archiveOperand + ": " + archiveNameProblem(error));
    return exit_code::kBadParameters;
  }
  if (archive.driveLetter == DriveTable::kBuiltInLetter) {
    sayError(machine, "PKZIP: " + archive.dosPath + ": drive Z: cannot be written");
    return exit_code::kBadParameters;
  }
  if (operands.size() == 1) {
    sayError(machine, "PKZIP: nothing to add to " + archive.dosPath);
    return exit_code::kNothingToAdd;
  }

  // The files, in the order given; a line for each that is not there.
  std::vector<Line> lines;
  std::vector<FileToAdd> toAdd;
  for (size_t i = 1; i < operands.size(); ++i) {
    const std::string& operand = operands[i];
    if (hasWildcards(operand)) {
      std::vector<FileToAdd> matched = expandPattern(files, operand);
      if (matched.empty()) lines.push_back({"  " + operand + "  no file matches"});
      for (FileToAdd& file : matched) toAdd.push_back(std::move(file));
      continue;
    }
    HostLocation location;
    DosError error = files.locate(operand, location);
    if (error != DosError::None || !location.exists || location.driveLetter == DriveTable::kBuiltInLetter) {
      lines.push_back({"  " + operand + "  not found"});
      continue;
    }
    toAdd.push_back({location.dosPath, std::move(location.directory), location.hostName, false});
  }

  // The archive of one file named by that file's own base name is the one
  // that carries the file's host name, never another that merely answers to
  // the same DOS alias (aliases move between runs): a file only ever goes
  // into its own archive.
  std::string archiveHostName = archive.hostName;
  if (operands.size() == 2 && toAdd.size() == 1 && !toAdd[0].fromPattern &&
      directoryOf(toAdd[0].dosPath) == directoryOf(archive.dosPath) &&
      stemOf(nameOf(toAdd[0].dosPath)) == stemOf(nameOf(archive.dosPath))) {
    std::string ownName = archiveNameFor(toAdd[0].hostName, extensionOf(nameOf(archive.dosPath)));
    if (ownName.size() <= kMaxHostName) {
      archiveHostName = ownName;
    } else if (archive.exists) {
      for (const Line& line : lines) say(machine, line);
      sayError(machine, "PKZIP: " + archive.dosPath + " is not the archive of " + shown(toAdd[0].hostName) +
                            " (its name would be too long); not written");
      return exit_code::kBadParameters;
    }
  }

  if (readAhead) readAhead->start();
  zip::ArchiveUpdate update;
  zip::Chunking chunking;
  chunking.readAhead = readAhead;
  update.setChunking(chunking);
  ZipProgressLine progress(machine.backend());
  update.setProgress([&progress](const std::string& entryName, uint64_t done, uint64_t size) {
    progress.update(shown(entryName), done, size);
  });
  zip::Outcome archiveOpened = update.open(archive.directory, archiveHostName, [&] {
    sayError(machine, "PKZIP: " + archive.dosPath + " is in use by another program; waiting for it");
  });
  if (!archiveOpened.ok()) {
    for (const Line& line : lines) say(machine, line);
    sayError(machine, "PKZIP: " + archive.dosPath + " " + openProblemText(archiveOpened));
    return exitCodeFor(archiveOpened.problem);
  }
  const struct stat* archiveStatus = update.existingArchive();
  const bool archiveThere = archiveStatus != nullptr;

  // Each file is read (and deflated) now; its line waits for the archive to be written.
  bool cannotOpen = false;
  std::vector<zip::EntryReport> reports;
  std::vector<size_t> reportLines;
  for (FileToAdd& file : toAdd) {
    UniqueFd opened;
    struct stat status {};
    zip::Outcome outcome = zip::openRegularFile(file.directory.get(), file.hostName, opened, status);
    if (outcome.ok() && archiveThere && status.st_dev == archiveStatus->st_dev &&
        status.st_ino == archiveStatus->st_ino) {
      if (!file.fromPattern)
        lines.push_back({"  " + shown(file.hostName) + "  is the archive itself; not added", ConsoleStream::Output});
      continue;
    }
    zip::EntryReport report;
    if (outcome.ok())
      outcome = update.add(std::move(opened), status, entryNameOf(file.hostName), report, file.directory.get());
    if (!outcome.ok()) {
      const char* why = outcome.problem == zip::Problem::OutOfMemory || outcome.problem == zip::Problem::Inconsistent
                            ? "  not added: "
                            : "  cannot be read: ";
      lines.push_back({"  " + shown(file.hostName) + why + outcome.detail});
      cannotOpen = true;
      continue;
    }
    reportLines.push_back(lines.size());
    lines.emplace_back();
    reports.push_back(report);
  }

  zip::Outcome written = update.commit();
  progress.clear();
  for (const std::string& stale : update.staleTemporariesRemoved())
    sayError(machine, "PKZIP: removed " + shown(stale) + ", left behind by an interrupted run");
  if (written.ok())
    for (size_t i = 0; i < reports.size(); ++i) {
      // Named for a run of one file, as lx_orb makes them.
      bool named = operands.size() == 2 && toAdd.size() == 1 && !toAdd[0].fromPattern &&
                   archiveWorthNaming(nameOf(toAdd[0].dosPath), archiveHostName, archiveThere && !reports[i].replaced);
      lines[reportLines[i]] = {reportText(update.reports()[i], named ? shown(archiveHostName) : ""),
                               ConsoleStream::Output};
    }
  for (const Line& line : lines)
    if (!line.text.empty()) say(machine, line);
  if (!written.ok()) {
    const std::string why = written.problem == zip::Problem::DiskFull        ? "the disk is full: "
                            : written.problem == zip::Problem::FileSizeLimit ? "the file size limit is reached: "
                            : written.problem == zip::Problem::TemporaryFile
                                ? "no temporary file can be made in " + directoryOf(archive.dosPath) + ": "
                            : written.problem == zip::Problem::OutOfMemory ? "out of memory: "
                                                                           : "";
    sayError(machine, "PKZIP: " + archive.dosPath + " not written, " + why + written.detail + "; nothing was changed");
    return exitCodeFor(written.problem);
  }
  if (reports.empty()) {
    if (lines.empty()) sayError(machine, "PKZIP: nothing to add to " + archive.dosPath);
    return cannotOpen ? exit_code::kCannotOpen : exit_code::kNothingToAdd;
  }
  return cannotOpen ? exit_code::kCannotOpen : exit_code::kDone;
}

}  // namespace pc
