#pragma once
// Adding host files to a ZIP archive, all or nothing. An existing archive is
// read record by record and never rewritten when it cannot be updated
// without loss; the new archive holds every other entry's bytes as they were
// (copied, only the offsets that move changed) and the new entries, and it
// takes the old one's place only when complete (zip_archive_replacement.h),
// so an archive is never left damaged and a failure leaves no file behind.
// The files added are only read.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/shared_fd.h"
#include "platform/host/unique_fd.h"
#include "platform/zip/zip_archive_open.h"
#include "platform/zip/zip_archive_replacement.h"
#include "platform/zip/zip_entry_source.h"
#include "platform/zip/zip_error.h"

namespace pc::zip {

// What became of one file.
struct EntryReport {
  std::string name;         // the entry's name in the archive
  bool replaced = false;    // an entry of that name was there before
  bool upToDate = false;    // the archive held the file as it is: nothing was written for it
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
  // `onWait` is called once and the update waits for it. While it waits,
  // `keepWaiting` (when given) is asked again and again (it may sleep a
  // while before it answers); when it says no, the wait ends in CannotOpen.
  Outcome open(SharedFd directory, const std::string& name, const std::function<void()>& onWait = {},
               const std::function<bool()>& keepWaiting = {});
  bool isNew() const;
  // The status of the existing archive as it was opened and locked; null for
  // a new one.
  const struct stat* existingArchive() const;

  // The chunk size and threads of the deflating (threadsToUse() unless set).
  void setChunking(Chunking chunking);
  void setProgress(EntryProgress progress);
  // What the caller knows of the archive's directory, to spare looks there
  // (zip_archive_replacement.h).
  void setKnownAbsent(KnownAbsent knownAbsent);
  // Where the archive's file without a name comes from, made ahead
  // (unnamed_files_ahead.h); made when it is written, unless set.
  void setUnnamedFiles(UnnamedFilesAhead* unnamedFiles);

  // Puts the regular file open at `file` (`info` its status; the update
  // keeps the descriptor and reads it as it writes) into the archive as
  // `entryName` (host bytes; UTF-8 flag where not ASCII), with its
  // modification time, replacing an entry whose name matches without regard to
  // case, unless `directoryFd` (the file's directory) still holds another file
  // of that entry's exact name. An entry of its exact name that already holds
  // the file as it is (size, time, attributes and CRC) is kept as it is.
  // Nothing is written before commit.
  Outcome add(UniqueFd file, const struct stat& info, const std::string& entryName, EntryReport& report,
              int directoryFd = -1);

  // Writes the archive. On failure everything is as it was before open.
  // Without anything to change, nothing is written. The data of a large file
  // is deflated now, as it is written.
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
  // `lookAnyway`: the archive is looked for even where the caller knows its
  // name absent (when another run has just taken that name).
  Outcome openExisting(const std::function<void()>& onWait, const std::function<bool()>& keepWaiting, bool lookAnyway);
  Outcome writeArchive(bool& nameTaken);
  // After another run made the archive meanwhile: each file added replaces
  // that archive's entry of its name, or is up to date where the entry
  // holds it as it is. True while something is left to write.
  bool matchArchiveMadeMeanwhile();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pc::zip
