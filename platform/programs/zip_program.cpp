// PKZIP.EXE: "PKZIP zipfile file..." puts the files into the archive, each
// under its host name without a path, replacing an entry of the same name
// (matched without regard to case). ".ZIP" is appended to a zipfile name
// without an extension; the files may hold wild cards. It prints one line per
// file and ends with one of the exit codes of zip_exit_codes.h.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/machine.h"
#include "platform/programs/builtin_programs.h"
#include "platform/programs/zip_exit_codes.h"
#include "platform/programs/zip_messages.h"
#include "platform/programs/zip_naming.h"
#include "platform/programs/zip_operands.h"
#include "platform/programs/zip_progress_line.h"
#include "platform/zip/deflate_read_ahead.h"
#include "platform/zip/unnamed_files_ahead.h"
#include "platform/zip/zip_update.h"

namespace pc {

namespace {

// One run of PKZIP, step by step. A step that ends the run gives its exit
// code; the lines of the files wait until the archive is written.
class ZipRun {
 public:
  ZipRun(Machine& machine, zip::DeflateReadAhead* readAhead, zip::UnnamedFilesAhead* unnamedFiles)
      : machine_(machine),
        files_(machine.dos().fileSystem),
        readAhead_(readAhead),
        unnamedFiles_(unnamedFiles),
        progress_(machine.backend()) {}

  std::optional<uint8_t> locateArchive(const std::string& operand);
  uint8_t nothingToAdd();
  void nameFiles(const std::vector<std::string>& operands);
  std::optional<uint8_t> refuseMissingNames();
  void chooseArchive();
  std::optional<uint8_t> openArchive();
  void readFiles();
  uint8_t writeArchive();

 private:
  void sayLines() const;
  std::string fileShown(const FileToAdd& file) const { return shownName(file.hostName, nameOf(file.dosPath)); }
  // The archive's name as the console shows it, once it is written.
  std::string archiveShown();

  Machine& machine_;
  DosFileSystem& files_;
  zip::DeflateReadAhead* readAhead_;
  zip::UnnamedFilesAhead* unnamedFiles_;
  HostLocation archive_;
  std::string archiveHostName_;
  size_t fileOperands_ = 0;
  size_t missingNames_ = 0;  // file operands without wild cards that name no file
  std::vector<FileToAdd> toAdd_;
  std::vector<ZipLine> lines_;
  zip::ArchiveUpdate update_;
  ZipProgressLine progress_;
  bool archiveThere_ = false;
  bool cannotOpen_ = false;
  bool stopped_ = false;                             // by Esc, while another program held the archive
  std::vector<size_t> reportLines_;                  // the places of the files' report lines among the lines
  std::map<std::string, std::string> shownByEntry_;  // each file as the console shows it, by its entry's name
};

std::optional<uint8_t> ZipRun::locateArchive(const std::string& operand) {
  const std::string archiveOperand = withArchiveExtension(operand);
  if (hasWildcards(archiveOperand)) {
    sayError(machine_, "PKZIP: " + archiveOperand + ": an archive name holds no wild cards");
    return zip_exit_code::kBadParameters;
  }
  if (DosError error = files_.locate(archiveOperand, archive_); error != DosError::None) {
    sayError(machine_, "PKZIP: " + archiveOperand + ": " + archiveNameProblem(error));
    return zip_exit_code::kBadParameters;
  }
  if (archive_.driveLetter == DriveTable::kBuiltInLetter) {
    sayError(machine_, "PKZIP: " + archive_.dosPath + ": drive Z: cannot be written");
    return zip_exit_code::kBadParameters;
  }
  return std::nullopt;
}

uint8_t ZipRun::nothingToAdd() {
  sayError(machine_, "PKZIP: nothing to add to " + archive_.dosPath);
  return zip_exit_code::kNothingToAdd;
}

// The files, in the order given; a line for each operand that names none.
void ZipRun::nameFiles(const std::vector<std::string>& operands) {
  fileOperands_ = operands.size();
  FileOperands named = filesNamed(files_, operands);
  for (const MissingOperand& missing : named.missing) {
    lines_.push_back(missingLine(missing));
    if (!missing.pattern) ++missingNames_;
  }
  toAdd_ = std::move(named.files);
}

// A name that names nothing means a command line other than the one meant
// (another word taken for a file, COMSPEC naming PKZIP itself): nothing is
// written rather than a guess. A pattern that matches nothing is no such sign.
std::optional<uint8_t> ZipRun::refuseMissingNames() {
  if (missingNames_ == 0) return std::nullopt;
  sayLines();
  if (!toAdd_.empty())
    sayError(machine_, "PKZIP: " + archive_.dosPath + " not written, as " +
                           (missingNames_ == 1 ? std::string("a file named is")
                                               : std::to_string(missingNames_) + " files named are") +
                           " not there");
  return zip_exit_code::kNothingToAdd;
}

void ZipRun::chooseArchive() { archiveHostName_ = archiveToWrite(archive_, toAdd_, fileOperands_); }

std::optional<uint8_t> ZipRun::openArchive() {
  if (readAhead_) readAhead_->start();
  zip::Chunking chunking;
  chunking.readAhead = readAhead_;
  update_.setChunking(chunking);
  update_.setUnnamedFiles(unnamedFiles_);
  // The DOS view, kept current by its watch, knows the names a directory
  // does not hold: the archive and its temporary files are not looked for there.
  update_.setKnownAbsent(
      [this](int directoryFd, const std::string& name) { return files_.holdsNoEntry(directoryFd, name); });
  update_.setProgress([this](const std::string& entryName, uint64_t done, uint64_t size) {
    progress_.update(shownByEntry_[entryName], done, size);
  });
  // While another program holds the archive, the keyboard is polled: Esc stops the wait.
  auto keepWaiting = [this] {
    if (machine_.pollKey() != "\x1b") return true;
    stopped_ = true;
    return false;
  };
  zip::Outcome opened = update_.open(
      archive_.directory, archiveHostName_,
      [this] { sayError(machine_, "PKZIP: " + archive_.dosPath + " is in use by another program; waiting for it"); },
      keepWaiting);
  if (!opened.ok() && stopped_) {
    sayLines();
    sayError(machine_, "PKZIP: the wait for " + archive_.dosPath + " was stopped by Esc; nothing was changed");
    return zip_exit_code::kStopped;
  }
  if (!opened.ok()) {
    sayLines();
    sayError(machine_, "PKZIP: " + archive_.dosPath + " " + openProblemText(opened));
    return zipExitCodeFor(opened.problem);
  }
  archiveThere_ = update_.existingArchive() != nullptr;
  return std::nullopt;
}

// Each file is read (and deflated) now; its line waits for the archive to be written.
void ZipRun::readFiles() {
  const struct stat* archiveStatus = update_.existingArchive();
  for (FileToAdd& file : toAdd_) {
    UniqueFd opened;
    struct stat status {};
    zip::Outcome outcome = zip::openRegularFile(file.directory.get(), file.hostName, opened, status);
    if (outcome.ok() && archiveStatus && status.st_dev == archiveStatus->st_dev &&
        status.st_ino == archiveStatus->st_ino) {
      if (!file.fromPattern) lines_.push_back(archiveItselfLine(fileShown(file)));
      continue;
    }
    zip::EntryReport report;
    const std::string entryName = entryNameOf(file.hostName);
    shownByEntry_[entryName] = fileShown(file);
    if (outcome.ok()) outcome = update_.add(std::move(opened), status, entryName, report, file.directory.get());
    if (!outcome.ok()) {
      lines_.push_back(unreadableLine(fileShown(file), outcome));
      cannotOpen_ = true;
      continue;
    }
    reportLines_.push_back(lines_.size());
    lines_.emplace_back();
  }
}

uint8_t ZipRun::writeArchive() {
  zip::Outcome written = update_.commit();
  progress_.clear();
  for (const std::string& stale : update_.staleTemporariesRemoved())
    sayError(machine_, "PKZIP: removed " + shownName(stale, stale) + ", left behind by an interrupted run");
  if (written.ok()) {
    const std::vector<zip::EntryReport>& reports = update_.reports();
    for (size_t i = 0; i < reports.size(); ++i) {
      // Named for a run of one file, as lx_orb makes them.
      bool named =
          oneNamedFile(toAdd_, fileOperands_) &&
          archiveWorthNaming(nameOf(toAdd_[0].dosPath), archiveHostName_, archiveThere_ && !reports[i].replaced);
      lines_[reportLines_[i]] = {reportText(reports[i], shownByEntry_[reports[i].name], named ? archiveShown() : ""),
                                 ConsoleStream::Output};
    }
  }
  sayLines();
  if (!written.ok()) {
    sayError(machine_, notWrittenText(archive_.dosPath, written));
    return zipExitCodeFor(written.problem);
  }
  if (reportLines_.empty()) {
    if (lines_.empty()) sayError(machine_, "PKZIP: nothing to add to " + archive_.dosPath);
    return cannotOpen_ ? zip_exit_code::kCannotOpen : zip_exit_code::kNothingToAdd;
  }
  return cannotOpen_ ? zip_exit_code::kCannotOpen : zip_exit_code::kDone;
}

std::string ZipRun::archiveShown() {
  if (std::string inCodePage = shownName(archiveHostName_, ""); !inCodePage.empty()) return inCodePage;
  std::optional<std::string_view> dosName =
      files_.readDirectory(archive_.directory.get()).names.dosName(archiveHostName_);
  return dosName ? std::string(*dosName) : nameOf(archive_.dosPath);
}

void ZipRun::sayLines() const {
  for (const ZipLine& line : lines_)
    if (!line.text.empty()) say(machine_, line);
}

}  // namespace

uint8_t runZipProgram(Machine& machine, const std::string& tail, zip::DeflateReadAhead* readAhead,
                      zip::UnnamedFilesAhead* unnamedFiles) {
  std::vector<std::string> operands = tailWords(tail);
  if (operands.empty()) {
    sayError(machine, "Usage: PKZIP zipfile file...");
    return zip_exit_code::kBadParameters;
  }
  ZipRun run(machine, readAhead, unnamedFiles);
  if (std::optional<uint8_t> failed = run.locateArchive(operands[0])) return *failed;
  if (operands.size() == 1) return run.nothingToAdd();
  run.nameFiles({operands.begin() + 1, operands.end()});
  if (std::optional<uint8_t> failed = run.refuseMissingNames()) return *failed;
  run.chooseArchive();
  if (std::optional<uint8_t> failed = run.openArchive()) return *failed;
  run.readFiles();
  return run.writeArchive();
}

}  // namespace pc
