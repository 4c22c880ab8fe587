#pragma once
// The crash-safe replacement of an archive: the new archive is written to a
// file without a name in the archive's directory (O_TMPFILE; where the file
// system offers none, to a hidden temporary file of a name no user picks,
// temporaryNameFor), locked while it is written, and takes the archive's name
// only when complete: a new archive by a link that never replaces a file that
// appeared meanwhile, one that replaces another flushed to the disk first and
// exchanged with it atomically (RENAME_EXCHANGE), after which what came out
// must be the archive that was opened, or the two are exchanged back. Nothing
// of it outlives a failure or any signal that ends the program; a temporary
// file left by a killed run is removed by the next one, and no file that is not
// provably such a one.
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/shared_fd.h"
#include "platform/host/unique_fd.h"
#include "platform/zip/zip_error.h"

namespace pc::zip {

class UnnamedFilesAhead;

// A seam for tests: called just before the finished archive takes the
// archive's name, to change the directory in that very gap.
inline std::function<void(int directoryFd, const std::string& name)> beforeArchiveTakesName;

// Tells, from what the caller already knows of an open directory, that it
// holds no entry of a name; true only when that is certain.
using KnownAbsent = std::function<bool(int directoryFd, const std::string& name)>;

// Who may read the archive written: its owner, and of its group and others
// only those who may read every file in it.
class ArchiveReaders {
 public:
  // `existing` is the archive being replaced, or null for a new one.
  explicit ArchiveReaders(const struct stat* existing);
  // A file of this status goes into the archive.
  void admit(const struct stat& file);
  // The archive keeps the old one's owner and group: that owner owns every file added.
  bool keepsOwner() const;
  // The permissions of the archive for a file made with `made` (its group).
  mode_t modeFor(const struct stat& made) const;
  // The permissions to make the file with (before its group is known; the umask applies to it).
  mode_t creationMode() const;

 private:
  const struct stat* existing_;
  bool ownerOwnsAll_ = true;
  mode_t others_ = 006;
  std::vector<std::pair<gid_t, mode_t>> groups_;  // each file's group and mode
};

class ArchiveReplacement {
 public:
  // `existingFd` is the archive open (and locked) with its status
  // `existing`, or -1 and null for an archive still to be made.
  // `knownAbsent` spares the look for a temporary file a killed run left
  // where it tells that there is none; `unnamedFiles`, where given, makes the
  // file without a name written to ahead.
  ArchiveReplacement(SharedFd directory, std::string name, int existingFd, const struct stat* existing,
                     KnownAbsent knownAbsent = {}, UnnamedFilesAhead* unnamedFiles = nullptr);
  ~ArchiveReplacement();  // removes what was not committed
  ArchiveReplacement(const ArchiveReplacement&) = delete;
  ArchiveReplacement& operator=(const ArchiveReplacement&) = delete;

  // Makes the file the archive is written to, for those readers.
  Outcome begin(const ArchiveReaders& readers);
  int fd() const { return temporary_.get(); }

  // Gives the finished archive the name.
  Outcome commit();
  // After a failed commit of a new archive: another file took the name meanwhile.
  bool nameTaken() const { return nameTaken_; }

  // The temporary files of interrupted runs that were removed on the way, by name.
  const std::vector<std::string>& staleTemporariesRemoved() const { return staleRemoved_; }

 private:
  Outcome makeNamedTemporary();
  int createTemporary(const std::string& candidate, struct stat& made);
  bool removeIfStale(const std::string& candidate, bool& missing);
  void removeStaleTemporaries();
  void setReaders(const ArchiveReaders& readers);
  void copyUserAttributes();
  enum class Linked { Done, Failed, Unavailable };
  Linked linkUnnamed(const std::string& to, Outcome& failure);
  Linked linkFailed(int error, Outcome& failure);
  Outcome nameTemporary();
  Outcome exchangeWithArchive();
  Outcome closeCopy();
  Outcome renameNew();
  void discard();
  void forgetCleanup();

  SharedFd directory_;
  std::string name_;
  int existingFd_;
  const struct stat* existing_;
  KnownAbsent knownAbsent_;
  UnnamedFilesAhead* unnamedFiles_;
  UniqueFd temporary_;
  bool unnamed_ = false;
  std::string temporaryName_;  // once it has one
  bool cleanupRegistered_ = false;
  bool nameTaken_ = false;
  std::optional<ArchiveReaders> readers_;
  std::vector<std::string> staleRemoved_;
};

}  // namespace pc::zip
