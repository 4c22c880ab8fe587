#include "platform/zip/zip_archive_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/host/exit_cleanup.h"
#include "platform/zip/zip_archive_check.h"

namespace pc::zip {

namespace {

// Holds back the signals that end a program for as long as it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigfillset(&held);
    for (int kept : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&held, kept);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Renames without replacing whatever may have appeared under the new name.
int renameNoReplace(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
  if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return -1;
  ::unlinkat(directory, from.c_str(), 0);
  return 0;
}

}  // namespace

ArchiveFile::ArchiveFile(SharedFd directory, std::string name, UniqueFd existing, const struct stat& existingInfo)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      existing_(std::move(existing)),
      existingInfo_(existingInfo) {
  zip_error_init(&error_);
}

ArchiveFile::~ArchiveFile() {
  discardTemporary();
  zip_error_fini(&error_);
}

zip_source_t* ArchiveFile::makeSource(zip_error_t* error) { return zip_source_function_create(callback, this, error); }

void ArchiveFile::admitReadersOf(mode_t fileMode) { readerBits_ &= fileMode & 066; }

// Hidden, beside the archive, and the same for every run: a later run finds
// the file that an interrupted one left.
std::string ArchiveFile::temporaryName(const std::string& name, int attempt) {
  std::string out = "." + name.substr(0, 200) + ".partial";
  return attempt == 0 ? out : out + "-" + std::to_string(attempt);
}

zip_int64_t ArchiveFile::fail(int zipError, int systemError) {
  zip_error_set(&error_, zipError, systemError);
  return -1;
}

zip_int64_t ArchiveFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& file = *static_cast<ArchiveFile*>(self);
  // No exception may pass through libzip: a lack of memory is its error.
  try {
    return file.handle(data, length, command);
  } catch (const std::bad_alloc&) {
    return file.fail(ZIP_ER_MEMORY, ENOMEM);
  }
}

zip_int64_t ArchiveFile::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  ArchiveFile& file = *this;
  switch (command) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT: return file.stat(data, length);
    case ZIP_SOURCE_OPEN:
      if (!file.existing_) return file.fail(ZIP_ER_READ, ENOENT);
      file.readPosition_ = 0;
      return 0;
    case ZIP_SOURCE_READ: return file.read(data, length);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: {
      zip_int64_t at = zip_source_seek_compute_offset(
          file.readPosition_, static_cast<zip_uint64_t>(file.existingInfo_.st_size), data, length, &file.error_);
      if (at < 0) return -1;
      file.readPosition_ = static_cast<uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(file.readPosition_);
    case ZIP_SOURCE_BEGIN_WRITE: return file.beginWrite();
    case ZIP_SOURCE_WRITE: return file.write(data, length);
    case ZIP_SOURCE_SEEK_WRITE: {
      zip_int64_t at =
          zip_source_seek_compute_offset(file.writePosition_, file.writtenSize_, data, length, &file.error_);
      if (at < 0) return -1;
      file.writePosition_ = static_cast<uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(file.writePosition_);
    case ZIP_SOURCE_COMMIT_WRITE: return file.commitWrite();
    case ZIP_SOURCE_ROLLBACK_WRITE: file.discardTemporary(); return 0;
    case ZIP_SOURCE_REMOVE:
      // An archive left without entries: an existing one is never deleted.
      return file.existing_ ? file.fail(ZIP_ER_REMOVE, EPERM) : 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&file.error_, data, length);
    case ZIP_SOURCE_FREE: return 0;
    default: return file.fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

zip_int64_t ArchiveFile::stat(void* data, zip_uint64_t length) {
  auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
  if (!st) return -1;
  // No archive yet: libzip makes a new one (ZIP_CREATE) on this answer.
  if (!existing_) return fail(ZIP_ER_READ, ENOENT);
  zip_stat_init(st);
  st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  st->size = static_cast<zip_uint64_t>(existingInfo_.st_size);
  st->mtime = existingInfo_.st_mtime;
  return sizeof(zip_stat_t);
}

zip_int64_t ArchiveFile::read(void* data, zip_uint64_t length) {
  auto* out = static_cast<char*>(data);
  zip_uint64_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(existing_.get(), out + done, length - done, static_cast<off_t>(readPosition_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ZIP_ER_READ, errno);
    if (n == 0) break;
    done += static_cast<zip_uint64_t>(n);
  }
  readPosition_ += done;
  return static_cast<zip_int64_t>(done);
}

void ArchiveFile::expectAtMost(uint64_t bytes) { unnamed_ = !existing_ && bytes <= kWriteBuffer; }

zip_int64_t ArchiveFile::beginWrite() {
  discardTemporary();
  commitProblem_.clear();
  writePosition_ = writtenSize_ = 0;
  buffering_ = true;
  pending_.clear();
  // The named temporary file is there from the start, for as long as the
  // archive is being written; a file without a name is made at the end.
  if (!unnamed_ && !makeNamedTemporary()) return -1;
  return 0;
}

// Makes the named temporary file that the archive is written to.
bool ArchiveFile::makeNamedTemporary() {
  // No signal may end the program between making the file and registering
  // it for removal, or the file would stay behind.
  SignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporaryName(name_, attempt);
    struct stat made {};
    int fd = createTemporary(candidate, made);
    bool missing = false;
    if (fd < 0 && errno == EEXIST) {
      if (!removeIfStale(candidate, missing)) continue;
      fd = createTemporary(candidate, made);
      if (fd < 0 && errno == EEXIST) continue;
    }
    if (fd < 0) {
      fail(ZIP_ER_TMPOPEN, errno);
      return false;
    }
    temporary_.reset(fd);
    temporaryName_ = candidate;
    cleanupRegistered_ = addTemporaryFile(directory_.get(), temporaryName_);
    if (existing_) {
      // The new archive keeps the old one's owner where allowed, its user
      // attributes and its permissions, narrowed to the files' readers (each
      // set only where the file was not made so).
      if ((made.st_uid != existingInfo_.st_uid || made.st_gid != existingInfo_.st_gid) &&
          ::fchown(fd, existingInfo_.st_uid, existingInfo_.st_gid) != 0) {
        // Not permitted for a file of another owner: the archive becomes ours.
      }
      copyUserAttributes();
      mode_t mode = existingInfo_.st_mode & 07777 & ~(066 & ~readerBits_);
      if ((made.st_mode & 07777) != mode) ::fchmod(fd, mode);
    }
    return true;
  }
  fail(ZIP_ER_TMPOPEN, EEXIST);
  return false;
}

// Makes and locks the temporary file `candidate` (`made` its status); -1 with
// errno set when it cannot, EEXIST when the name is taken (by a live run, or
// a stale file).
int ArchiveFile::createTemporary(const std::string& candidate, struct stat& made) {
  // A new archive takes the owner's read and write bits and those of the
  // group and others that its files allow, under the umask.
  int fd = ::openat(directory_.get(), candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR | readerBits_);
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

// A temporary file of that name that no live process holds was left by a run
// that was killed: it is removed (and noted) so that the name can be used.
// `missing` tells that there is no file of that name.
bool ArchiveFile::removeIfStale(const std::string& candidate, bool& missing) {
  UniqueFd found(
      ::openat(directory_.get(), candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  missing = !found && errno == ENOENT;
  struct stat opened {
  }, named{};
  if (!found || ::fstat(found.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  if (::flock(found.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::fstatat(directory_.get(), candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, named))
    return false;
  if (::unlinkat(directory_.get(), candidate.c_str(), 0) != 0) return false;
  staleRemoved_.push_back(candidate);
  return true;
}

// A new archive written without a name still clears away what a killed run
// left under the names a named temporary file would take, as far as the
// first free one.
void ArchiveFile::removeStaleTemporary() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool missing = false;
    if (removeIfStale(temporaryName(name_, attempt), missing) || missing) return;
  }
}

// Extended attributes of the user namespace (user.DOSATTRIB among them) go
// from the old archive to the new one.
void ArchiveFile::copyUserAttributes() {
  ssize_t length = ::flistxattr(existing_.get(), nullptr, 0);
  if (length <= 0) return;
  std::vector<char> names(static_cast<size_t>(length));
  length = ::flistxattr(existing_.get(), names.data(), names.size());
  if (length <= 0) return;
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
    if (std::strncmp(name, "user.", 5) != 0) continue;
    ssize_t size = ::fgetxattr(existing_.get(), name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    size = ::fgetxattr(existing_.get(), name, value.data(), value.size());
    if (size >= 0) ::fsetxattr(temporary_.get(), name, value.data(), static_cast<size_t>(size), 0);
  }
}

zip_int64_t ArchiveFile::write(const void* data, zip_uint64_t length) {
  const auto* in = static_cast<const char*>(data);
  if (buffering_ && writePosition_ + length <= kWriteBuffer) {
    if (pending_.size() < writePosition_ + length) pending_.resize(writePosition_ + length);
    std::copy(in, in + length, pending_.begin() + static_cast<std::ptrdiff_t>(writePosition_));
  } else {
    if (buffering_ && !flushPending()) return -1;
    if (!writeAt(in, length, writePosition_)) return -1;
  }
  writePosition_ += length;
  writtenSize_ = std::max(writtenSize_, writePosition_);
  return static_cast<zip_int64_t>(length);
}

bool ArchiveFile::writeAt(const char* data, uint64_t length, uint64_t offset) {
  uint64_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(temporary_.get(), data + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(ZIP_ER_WRITE, errno);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool ArchiveFile::flushPending() {
  buffering_ = false;
  bool written = (temporary_ || makeNamedTemporary()) && writeAt(pending_.data(), pending_.size(), 0);
  pending_ = std::vector<char>();
  return written;
}

// Writes a small new archive to a file without a name and gives it the
// archive's name (never replacing a file that appeared meanwhile).
// Unavailable where the file system makes no such file or /proc cannot name
// it; nothing is left behind then either.
ArchiveFile::Linked ArchiveFile::linkUnnamed() {
  removeStaleTemporary();
  int fd = ::openat(directory_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR | readerBits_);
  if (fd < 0) return Linked::Unavailable;
  temporary_.reset(fd);
  if (!writeAt(pending_.data(), pending_.size(), 0)) {
    temporary_.reset();
    return Linked::Failed;
  }
  // A link to the open file itself: no privilege is needed, unlike AT_EMPTY_PATH.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), directory_.get(), name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    int error = errno;
    temporary_.reset();
    // No /proc, or a file system that links no such file: the named way.
    if (error == ENOENT || error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == ENOSYS ||
        error == EINVAL)
      return Linked::Unavailable;
    fail(ZIP_ER_RENAME, error);
    return Linked::Failed;
  }
  return Linked::Done;
}

zip_int64_t ArchiveFile::failCommit(int zipError, int systemError, std::string problem) {
  discardTemporary();
  commitProblem_ = std::move(problem);
  return fail(zipError, systemError);
}

zip_int64_t ArchiveFile::commitWrite() {
  bool replacing = existing_.valid();
  // Whatever libzip wrote, the archive must read back whole before it takes
  // the place of anything: checked in memory when it is still all there.
  std::optional<std::string> problem =
      buffering_ ? finishedArchiveProblem(pending_.data(), pending_.size()) : finishedArchiveProblem(temporary_.get());
  if (problem) return failCommit(ZIP_ER_INCONS, 0, "the new archive failed its check (" + *problem + ")");
  bool named = true;
  if (buffering_ && unnamed_) {
    Linked linked = linkUnnamed();
    if (linked == Linked::Failed) return failCommit(zip_error_code_zip(&error_), zip_error_code_system(&error_));
    named = linked == Linked::Unavailable;
  }
  if (named) {
    if (buffering_ && !flushPending()) return failCommit(zip_error_code_zip(&error_), zip_error_code_system(&error_));
    // An archive that replaces another is on the disk before it takes its
    // place, so a crash leaves the old one or the complete new one.
    if (replacing && ::fsync(temporary_.get()) != 0) return failCommit(ZIP_ER_WRITE, errno);
    // The name must still lead to the archive that was opened (and locked):
    // another program may have replaced it, or swapped a link in, meanwhile.
    struct stat current {};
    if (replacing && (::fstatat(directory_.get(), name_.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0 ||
                      !sameFile(current, existingInfo_)))
      return failCommit(ZIP_ER_CHANGED, 0, "the archive was replaced by another program meanwhile");
    int renamed = replacing ? ::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), name_.c_str())
                            : renameNoReplace(directory_.get(), temporaryName_, name_);
    if (renamed != 0) return failCommit(ZIP_ER_RENAME, errno);
    forgetCleanup();
    temporaryName_.clear();
  }
  pending_ = std::vector<char>();
  // Closed only now, so that the lock holds until the file has its name.
  // Closing reports what a network file system could not write: a new
  // archive that it spoiled goes again.
  if (::close(temporary_.release()) != 0) {
    int error = errno;
    if (!replacing) ::unlinkat(directory_.get(), name_.c_str(), 0);
    return fail(ZIP_ER_CLOSE, error);
  }
  return 0;
}

void ArchiveFile::discardTemporary() {
  pending_ = std::vector<char>();
  if (!temporaryName_.empty()) {
    // Removed while still locked, so no other run takes it for its own.
    ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    forgetCleanup();
    temporaryName_.clear();
  }
  temporary_.reset();
}

void ArchiveFile::forgetCleanup() {
  if (!cleanupRegistered_) return;
  removeTemporaryFile(directory_.get(), temporaryName_);
  cleanupRegistered_ = false;
}

}  // namespace pc::zip
