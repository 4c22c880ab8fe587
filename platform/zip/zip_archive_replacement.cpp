#include "platform/zip/zip_archive_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/host/exit_cleanup.h"
#include "platform/host/file_identity.h"
#include "platform/host/signal_mask.h"
#include "platform/host/temporary_names.h"
#include "platform/zip/unnamed_files_ahead.h"
#include "platform/zip/zip_archive_output.h"

namespace pc::zip {

namespace {

// A file size limit ends the process with SIGXFSZ unless the signal is
// ignored; ignored, the write fails with EFBIG and the archive is given up
// cleanly. It is ignored from the first archive written to the end of the
// run: every later write past the limit fails the same way instead of ending
// the run.
void ignoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  });
}

void beforeTakingName(int directory, const std::string& name) {
  if (beforeArchiveTakesName) beforeArchiveTakesName(directory, name);
}

Outcome renameFailure(int error) {
  return Outcome::failure(Problem::WriteFailed, "renaming it into place failed: " + systemText(error));
}

const char* const kReplacedMeanwhile = "the archive was replaced by another program meanwhile";

}  // namespace

ArchiveReaders::ArchiveReaders(const struct stat* existing) : existing_(existing) {}

void ArchiveReaders::admit(const struct stat& file) {
  if (existing_ && file.st_uid != existing_->st_uid) ownerOwnsAll_ = false;
  others_ &= file.st_mode & 006;
  groups_.emplace_back(file.st_gid, file.st_mode);
}

bool ArchiveReaders::keepsOwner() const { return existing_ && ownerOwnsAll_; }

mode_t ArchiveReaders::creationMode() const {
  mode_t group = 060;
  for (const auto& [gid, mode] : groups_) group &= mode & 060;
  return S_IRUSR | S_IWUSR | group | others_;
}

mode_t ArchiveReaders::modeFor(const struct stat& made) const {
  // The group's bits of a file go to the archive only when the archive is of
  // its group; else only what the file allows everyone.
  const gid_t archiveGroup = keepsOwner() ? existing_->st_gid : made.st_gid;
  mode_t group = 060;
  for (const auto& [gid, mode] : groups_) group &= gid == archiveGroup ? mode & 060 : (mode & 006) << 3;
  const mode_t allowed = group | others_;
  const mode_t base = existing_ ? existing_->st_mode : made.st_mode;
  return base & 07777 & ~(066 & ~allowed);
}

ArchiveReplacement::ArchiveReplacement(SharedFd directory, std::string name, int existingFd,
                                       const struct stat* existing, KnownAbsent knownAbsent,
                                       UnnamedFilesAhead* unnamedFiles)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      existingFd_(existingFd),
      existing_(existing),
      knownAbsent_(std::move(knownAbsent)),
      unnamedFiles_(unnamedFiles) {}

ArchiveReplacement::~ArchiveReplacement() { discard(); }

Outcome ArchiveReplacement::begin(const ArchiveReaders& readers) {
  discard();
  nameTaken_ = false;
  ignoreFileSizeSignal();
  removeStaleTemporaries();
  UniqueFd unnamed =
      unnamedFiles_ ? unnamedFiles_->take(directory_) : makeUnnamedFile(directory_.get(), readers.creationMode());
  if (unnamed) {
    temporary_ = std::move(unnamed);
    unnamed_ = true;
  } else {
    int error = errno;
    // A file system without files that have no name: a named one.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT)
      return Outcome::failure(Problem::TemporaryFile, systemText(error));
    unnamed_ = false;
    if (Outcome made = makeNamedTemporary(); !made.ok()) return made;
  }
  readers_ = readers;
  setReaders(readers);
  return {};
}

// The archive keeps the old one's owner where that owner owns every file
// added (and where that is allowed), its user attributes, and permissions
// no wider than its files allow.
void ArchiveReplacement::setReaders(const ArchiveReaders& readers) {
  struct stat made {};
  if (::fstat(temporary_.get(), &made) != 0) return;
  // As the creation mode leaves it: a file made ahead was made more open.
  const mode_t actual = made.st_mode & 07777;
  made.st_mode &= S_IFMT | readers.creationMode();
  if (readers.keepsOwner() && (made.st_uid != existing_->st_uid || made.st_gid != existing_->st_gid) &&
      ::fchown(temporary_.get(), existing_->st_uid, existing_->st_gid) == 0) {
    made.st_uid = existing_->st_uid;
    made.st_gid = existing_->st_gid;
  }
  if (existing_) copyUserAttributes();
  mode_t mode = readers.modeFor(made);
  if (actual != mode) ::fchmod(temporary_.get(), mode);
}

// Makes the named temporary file that the archive is written to.
Outcome ArchiveReplacement::makeNamedTemporary() {
  // No signal may end the program between making the file and registering
  // it for removal, or the file would stay behind.
  BlockedSignals held(BlockedSignals::allButFaults());
  SentFaultsHeld faults;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporaryNameFor(name_, attempt);
    struct stat made {};
    int fd = createTemporary(candidate, made);
    bool missing = false;
    if (fd < 0 && errno == EEXIST) {
      if (!removeIfStale(candidate, missing)) continue;
      fd = createTemporary(candidate, made);
      if (fd < 0 && errno == EEXIST) continue;
    }
    if (fd < 0) return Outcome::failure(Problem::TemporaryFile, systemText(errno));
    temporary_.reset(fd);
    temporaryName_ = candidate;
    cleanupRegistered_ = addTemporaryFile(directory_.get(), temporaryName_);
    return {};
  }
  return Outcome::failure(Problem::TemporaryFile, "every temporary name is taken");
}

// Makes and locks the temporary file `candidate` (`made` its status); -1 with
// errno set when it cannot, EEXIST when the name is taken (by a live run, or
// a stale file).
int ArchiveReplacement::createTemporary(const std::string& candidate, struct stat& made) {
  int fd = ::openat(directory_.get(), candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  UniqueFd file(fd);
  // The lock tells a later run that a live process holds the file. Another
  // run may have taken the file for stale before it was locked and removed it:
  // then the name no longer leads here and another name is tried.
  struct stat named {};
  if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0) return -1;
  if (::fstatat(directory_.get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(made, named)) {
    errno = EEXIST;
    return -1;
  }
  return file.release();
}

// A file of a temporary name of ours that no live process holds was left by
// a run that was killed: it is removed (and noted) so that the name can be
// used. A file of any other name is never touched. `missing` tells that there
// is no file of that name.
bool ArchiveReplacement::removeIfStale(const std::string& candidate, bool& missing) {
  UniqueFd found(
      ::openat(directory_.get(), candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  missing = !found && errno == ENOENT;
  struct stat opened {
  }, named{};
  if (!found || ::fstat(found.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) return false;
  if (::flock(found.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::fstatat(directory_.get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, named))
    return false;
  if (::unlinkat(directory_.get(), candidate.c_str(), 0) != 0) return false;
  staleRemoved_.push_back(candidate);
  return true;
}

// What a killed run left under the names a temporary file of this archive
// takes is cleared away, as far as the first free name; nothing is looked at
// when the caller knows the first name free.
void ArchiveReplacement::removeStaleTemporaries() {
  if (knownAbsent_ && knownAbsent_(directory_.get(), temporaryNameFor(name_, 0))) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool missing = false;
    if (removeIfStale(temporaryNameFor(name_, attempt), missing) || missing) return;
  }
}

// Extended attributes of the user namespace (user.DOSATTRIB among them) go
// from the old archive to the new one.
void ArchiveReplacement::copyUserAttributes() {
  ssize_t length = ::flistxattr(existingFd_, nullptr, 0);
  if (length <= 0) return;
  std::vector<char> names(static_cast<size_t>(length));
  length = ::flistxattr(existingFd_, names.data(), names.size());
  if (length <= 0) return;
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
    if (std::strncmp(name, "user.", 5) != 0) continue;
    ssize_t size = ::fgetxattr(existingFd_, name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    size = ::fgetxattr(existingFd_, name, value.data(), value.size());
    if (size >= 0) ::fsetxattr(temporary_.get(), name, value.data(), static_cast<size_t>(size), 0);
  }
}

// Links the file without a name to `to` in the directory, never replacing a
// file there. Unavailable where /proc cannot name the file or the file system
// links no such file.
ArchiveReplacement::Linked ArchiveReplacement::linkUnnamed(const std::string& to, Outcome& failure) {
  // The descriptor itself is linked where the kernel allows it (to a caller
  // with CAP_DAC_READ_SEARCH), which spares the walk through /proc;
  // elsewhere that fails with ENOENT, and the file is linked by its /proc
  // name from then on, which needs no privilege.
  static std::atomic<bool> descriptorLinks{true};
  if (descriptorLinks.load(std::memory_order_relaxed)) {
    if (::linkat(temporary_.get(), "", directory_.get(), to.c_str(), AT_EMPTY_PATH) == 0) return Linked::Done;
    if (errno != ENOENT) return linkFailed(errno, failure);
    descriptorLinks.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(temporary_.get());
  if (::linkat(AT_FDCWD, self.c_str(), directory_.get(), to.c_str(), AT_SYMLINK_FOLLOW) == 0) return Linked::Done;
  return linkFailed(errno, failure);
}

ArchiveReplacement::Linked ArchiveReplacement::linkFailed(int error, Outcome& failure) {
  if (error == ENOENT || error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
    return Linked::Unavailable;
  if (error == EEXIST) nameTaken_ = true;
  failure = renameFailure(error);
  return Linked::Failed;
}

// Gives the file written a temporary name: linked where it has none, or
// copied into a named one where it cannot be linked.
Outcome ArchiveReplacement::nameTemporary() {
  if (!unnamed_) return {};
  BlockedSignals held(BlockedSignals::allButFaults());
  SentFaultsHeld faults;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporaryNameFor(name_, attempt);
    Outcome failure;
    Linked linked = linkUnnamed(candidate, failure);
    if (linked == Linked::Done) {
      temporaryName_ = candidate;
      cleanupRegistered_ = addTemporaryFile(directory_.get(), temporaryName_);
      unnamed_ = false;
      return {};
    }
    if (linked == Linked::Unavailable) break;
    if (!nameTaken_) return failure;
    nameTaken_ = false;
    bool missing = false;
    removeIfStale(candidate, missing);
  }
  // No way to name it: its bytes go to a named file.
  UniqueFd unnamed = std::move(temporary_);
  unnamed_ = false;
  if (Outcome made = makeNamedTemporary(); !made.ok()) return made;
  setReaders(*readers_);
  struct stat status {};
  if (::fstat(unnamed.get(), &status) != 0) return systemFailure(errno, Problem::WriteFailed);
  ArchiveOutput output(temporary_.get());
  return output.copy(unnamed.get(), 0, static_cast<uint64_t>(status.st_size));
}

// Exchanges the finished archive with the one that was opened; what came out
// under the temporary name must be that one, else the two go back.
Outcome ArchiveReplacement::exchangeWithArchive() {
  BlockedSignals held(BlockedSignals::allButFaults());
  beforeTakingName(directory_.get(), name_);
  const int dir = directory_.get();
  if (::renameat2(dir, temporaryName_.c_str(), dir, name_.c_str(), RENAME_EXCHANGE) != 0) {
    int error = errno;
    if (error != EINVAL && error != ENOSYS) return renameFailure(error);
    // A file system without the exchange: the name checked just before the rename.
    struct stat current {};
    if (::fstatat(dir, name_.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(current, *existing_))
      return Outcome::failure(Problem::WriteFailed, kReplacedMeanwhile);
    if (::renameat(dir, temporaryName_.c_str(), dir, name_.c_str()) != 0) return renameFailure(errno);
    forgetCleanup();
    temporaryName_.clear();
    return {};
  }
  struct stat out {};
  if (::fstatat(dir, temporaryName_.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(out, *existing_)) {
    // Another program's file was there: it gets its name back.
    ::renameat2(dir, temporaryName_.c_str(), dir, name_.c_str(), RENAME_EXCHANGE);
    return Outcome::failure(Problem::WriteFailed, kReplacedMeanwhile);
  }
  // The old archive, under the temporary name now, goes.
  ::unlinkat(dir, temporaryName_.c_str(), 0);
  forgetCleanup();
  temporaryName_.clear();
  return {};
}

// Closing reports what a network file system could not write. A copy of the
// descriptor is closed before the archive takes its name, so that a spoiled
// archive takes none, and the lock (which the file keeps until its last
// descriptor goes) holds on.
Outcome ArchiveReplacement::closeCopy() {
  UniqueFd copy(::fcntl(temporary_.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy) return systemFailure(errno, Problem::WriteFailed);
  if (::close(copy.release()) != 0)
    return Outcome::failure(Problem::WriteFailed, "closing it failed: " + systemText(errno));
  return {};
}

Outcome ArchiveReplacement::renameNew() {
  const int dir = directory_.get();
  if (Outcome closed = closeCopy(); !closed.ok()) return closed;
  if (unnamed_) {
    beforeTakingName(dir, name_);
    Outcome failure;
    Linked linked = linkUnnamed(name_, failure);
    if (linked == Linked::Done) return {};
    if (linked == Linked::Failed) return failure;
    // Copied into a named file: that file's writes are to be reported too.
    if (Outcome named = nameTemporary(); !named.ok()) return named;
    if (Outcome closed = closeCopy(); !closed.ok()) return closed;
  }
  BlockedSignals held(BlockedSignals::allButFaults());
  beforeTakingName(dir, name_);
  int renamed = ::renameat2(dir, temporaryName_.c_str(), dir, name_.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
    renamed = ::linkat(dir, temporaryName_.c_str(), dir, name_.c_str(), 0);
    if (renamed == 0) ::unlinkat(dir, temporaryName_.c_str(), 0);
  }
  if (renamed != 0) {
    if (errno == EEXIST) nameTaken_ = true;
    return renameFailure(errno);
  }
  forgetCleanup();
  temporaryName_.clear();
  return {};
}

Outcome ArchiveReplacement::commit() {
  nameTaken_ = false;
  const bool replacing = existing_ != nullptr;
  Outcome named;
  if (replacing) {
    // An archive that replaces another is on the disk before it takes its
    // place, so a crash leaves the old one or the complete new one: flushed
    // once it has its temporary name, which may have copied it into a file
    // of its own.
    named = nameTemporary();
    if (named.ok() && ::fsync(temporary_.get()) != 0)
      named = Outcome::failure(Problem::WriteFailed, "flushing it to the disk failed: " + systemText(errno));
    if (named.ok()) named = closeCopy();
    if (named.ok()) named = exchangeWithArchive();
  } else {
    named = renameNew();
  }
  if (!named.ok()) {
    discard();
    return named;
  }
  // Closed only now, so that the lock holds until the file has its name.
  // The closed copy reported what there was to report; should this close
  // report more, a new archive goes again. A replaced one was flushed and
  // stands where the old one, gone now, stood: there is nothing to undo.
  if (::close(temporary_.release()) != 0 && !replacing) {
    int error = errno;
    ::unlinkat(directory_.get(), name_.c_str(), 0);
    return Outcome::failure(Problem::WriteFailed, "closing it failed: " + systemText(error));
  }
  return {};
}

void ArchiveReplacement::discard() {
  if (!temporaryName_.empty()) {
    // Removed while still locked, so no other run takes it for its own; only
    // while the name still leads to the file written here.
    struct stat named {
    }, ours{};
    if (::fstatat(directory_.get(), temporaryName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(temporary_.get(), &ours) == 0 && sameFile(named, ours))
      ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    forgetCleanup();
    temporaryName_.clear();
  }
  temporary_.reset();
  unnamed_ = false;
}

void ArchiveReplacement::forgetCleanup() {
  if (!cleanupRegistered_) return;
  removeTemporaryFile(directory_.get(), temporaryName_);
  cleanupRegistered_ = false;
}

}  // namespace pc::zip
