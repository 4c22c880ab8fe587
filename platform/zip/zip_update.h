#pragma once
// Adding host files to a ZIP archive, all or nothing. An existing archive is
// opened with a consistency check and never rewritten when it fails it; the
// new archive is written to a temporary file in the same directory and renamed
// over the old one only when complete (flushed first when it replaces one), so
// an archive is never left damaged and a failure leaves no file behind. The
// files added are only read.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/shared_fd.h"
#include "platform/host/unique_fd.h"
#include "platform/zip/zip_entry_source.h"

namespace pc::zip {

enum class Problem {
  None,
  NotAnArchive,  // the existing file holds no ZIP archive
  Inconsistent,  // the existing archive fails the consistency check
  ReadOnly,      // the existing archive is write-protected
  CannotOpen,    // a file or the archive cannot be opened or read
  DiskFull,      // no space left, a quota or the file size limit reached
  WriteFailed,   // any other failure while writing the archive
  OutOfMemory,   // too little memory for the file or the archive
};

struct Outcome {
  Problem problem = Problem::None;
  std::string detail;  // what went wrong, in the system's or libzip's words

  bool ok() const { return problem == Problem::None; }
  static Outcome failure(Problem problem, std::string detail) { return {problem, std::move(detail)}; }
};

// Opens the host entry `name` of a directory for reading, without following a
// symbolic link and without blocking on a special file. Anything but a regular
// file is refused (CannotOpen); a missing entry gives CannotOpen with
// `missing` set.
Outcome openRegularFile(int directoryFd, const std::string& name, UniqueFd& file, struct stat& info,
                        bool* missing = nullptr);

// What became of one file.
struct EntryReport {
  std::string name;         // the entry's name in the archive
  bool replaced = false;    // an entry of that name was there before
  bool deflated = false;    // false: stored, deflate did not make it smaller
  uint64_t size = 0;        // bytes of the file
  uint64_t storedSize = 0;  // bytes of its data in the archive, known once the archive is written
};

// While a file is read and deflated: its entry name, the bytes done and its size.
using EntryProgress = std::function<void(const std::string& entryName, uint64_t done, uint64_t size)>;

class ArchiveUpdate {
 public:
  ArchiveUpdate();
  ~ArchiveUpdate();  // discards what was not committed
  ArchiveUpdate(const ArchiveUpdate&) = delete;
  ArchiveUpdate& operator=(const ArchiveUpdate&) = delete;

  // Opens the archive `name` in a host directory, or prepares a new one when
  // there is none; the update holds the directory until it ends. An existing
  // archive is locked until the update ends; while another update holds it,
  // `onWait` is called once and the update waits for it.
  Outcome open(SharedFd directory, const std::string& name, const std::function<void()>& onWait = {});
  bool isNew() const;
  // The status of the existing archive as it was opened and locked; null for
  // a new one.
  const struct stat* existingArchive() const;

  // The chunk size and threads of the deflating (threadsToUse() unless set).
  void setChunking(Chunking chunking);
  void setProgress(EntryProgress progress);

  // Puts the regular file open at `file` (`info` its status; the update
  // keeps the descriptor and reads it as it writes) into the archive as `entryName` (host bytes; UTF-8 flag where not
  // ASCII), with its modification time, replacing an entry whose name matches without regard to case, unless
  // `directoryFd` (the file's directory) still holds another file of that entry's exact name. Nothing is written before
  // commit.
  Outcome add(UniqueFd file, const struct stat& info, const std::string& entryName, EntryReport& report,
              int directoryFd = -1);

  // Writes the archive. On failure everything is as it was before open.
  // Without anything added, nothing is written. The data of a large file is
  // deflated now, as it is written.
  Outcome commit();

  // The reports of the files added, in order, with their stored sizes once
  // commit() has written them.
  const std::vector<EntryReport>& reports() const;

  // The temporary files that interrupted runs left beside the archive and
  // that this update removed.
  std::vector<std::string> staleTemporariesRemoved() const;

 private:
  Outcome addEntry(UniqueFd file, const struct stat& info, const std::string& entryName, EntryReport& report,
                   int directoryFd);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pc::zip
