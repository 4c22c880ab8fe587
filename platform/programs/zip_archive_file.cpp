#include "platform/programs/zip_archive_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/exit_cleanup.h"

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

// A name for the temporary file: hidden, beside the archive, unlikely to be taken.
std::string temporaryNameFor(const std::string& name) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    uint64_t fallback = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(clock());
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(fallback >>= 8);
  }
  std::string out = "." + name.substr(0, 200) + ".";
  for (unsigned char byte : random) out += kLetters[byte % (sizeof kLetters - 1)];
  return out;
}

// Renames without replacing whatever may have appeared under the new name.
int renameNoReplace(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
  if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return -1;
  ::unlinkat(directory, from.c_str(), 0);
  return 0;
}

// Where an open directory is on the host now, for the cleanup that removes the
// temporary file should a signal end the program while it is being written.
std::filesystem::path hostPathOf(int directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(directory), error);
  return error ? std::filesystem::path() : path;
}

}  // namespace

ArchiveFile::ArchiveFile(UniqueFd directory, std::string name, UniqueFd existing, const struct stat& existingInfo)
    : directory_(std::move(directory)), name_(std::move(name)), existing_(std::move(existing)),
      existingInfo_(existingInfo) {
  zip_error_init(&error_);
}

ArchiveFile::~ArchiveFile() {
  discardTemporary();
  zip_error_fini(&error_);
}

zip_source_t* ArchiveFile::makeSource(zip_error_t* error) { return zip_source_function_create(callback, this, error); }

zip_int64_t ArchiveFile::fail(int zipError, int systemError) {
  zip_error_set(&error_, zipError, systemError);
  return -1;
}

zip_int64_t ArchiveFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& file = *static_cast<ArchiveFile*>(self);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      return file.stat(data, length);
    case ZIP_SOURCE_OPEN:
      if (!file.existing_) return file.fail(ZIP_ER_READ, ENOENT);
      file.readPosition_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return file.read(data, length);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_SEEK: {
      zip_int64_t at = zip_source_seek_compute_offset(file.readPosition_, static_cast<zip_uint64_t>(file.existingInfo_.st_size),
                                                      data, length, &file.error_);
      if (at < 0) return -1;
      file.readPosition_ = static_cast<uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(file.readPosition_);
    case ZIP_SOURCE_BEGIN_WRITE:
      return file.beginWrite();
    case ZIP_SOURCE_WRITE:
      return file.write(data, length);
    case ZIP_SOURCE_SEEK_WRITE: {
      zip_int64_t at = zip_source_seek_compute_offset(file.writePosition_, file.writtenSize_, data, length, &file.error_);
      if (at < 0) return -1;
      file.writePosition_ = static_cast<uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(file.writePosition_);
    case ZIP_SOURCE_COMMIT_WRITE:
      return file.commitWrite();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      file.discardTemporary();
      return 0;
    case ZIP_SOURCE_REMOVE:
      // An archive left without entries: an existing one is never deleted.
      return file.existing_ ? file.fail(ZIP_ER_REMOVE, EPERM) : 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&file.error_, data, length);
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      return file.fail(ZIP_ER_OPNOTSUPP, 0);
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

zip_int64_t ArchiveFile::beginWrite() {
  discardTemporary();
  const std::filesystem::path directoryPath = hostPathOf(directory_.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporaryNameFor(name_);
    // No signal may end the program between making the file and registering
    // it for removal, or the file would stay behind.
    SignalsHeld held;
    int fd = ::openat(directory_.get(), candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(ZIP_ER_TMPOPEN, errno);
    temporary_.reset(fd);
    temporaryName_ = candidate;
    if (!directoryPath.empty()) {
      cleanupPath_ = directoryPath / temporaryName_;
      if (!addTemporaryFile(cleanupPath_)) cleanupPath_.clear();
    }
    writePosition_ = writtenSize_ = 0;
    buffering_ = true;
    pending_.clear();
    if (existing_) {
      // The new archive keeps the old one's permissions and, where allowed, its owner.
      ::fchmod(fd, existingInfo_.st_mode & 0777);
      if (::fchown(fd, existingInfo_.st_uid, existingInfo_.st_gid) != 0) {
        // Not permitted for a file of another owner: the archive becomes ours.
      }
    }
    return 0;
  }
  return fail(ZIP_ER_TMPOPEN, EEXIST);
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
  bool written = writeAt(pending_.data(), pending_.size(), 0);
  pending_ = std::vector<char>();
  return written;
}

zip_int64_t ArchiveFile::commitWrite() {
  bool replacing = existing_.valid();
  if (buffering_ && !flushPending()) {
    discardTemporary();
    return -1;
  }
  // An archive that replaces another is on the disk before it takes its
  // place, so a crash leaves the old one or the complete new one.
  if (replacing && ::fsync(temporary_.get()) != 0) {
    int error = errno;
    discardTemporary();
    return fail(ZIP_ER_WRITE, error);
  }
  // Closing reports what a network file system could not write.
  if (::close(temporary_.release()) != 0) {
    int error = errno;
    discardTemporary();
    return fail(ZIP_ER_CLOSE, error);
  }
  int renamed = replacing ? ::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), name_.c_str())
                          : renameNoReplace(directory_.get(), temporaryName_, name_);
  if (renamed != 0) {
    int error = errno;
    discardTemporary();
    return fail(ZIP_ER_RENAME, error);
  }
  temporaryName_.clear();
  forgetCleanup();
  if (replacing) ::fsync(directory_.get());
  return 0;
}

void ArchiveFile::discardTemporary() {
  temporary_.reset();
  pending_ = std::vector<char>();
  if (!temporaryName_.empty()) {
    ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
  }
  forgetCleanup();
}

void ArchiveFile::forgetCleanup() {
  if (cleanupPath_.empty()) return;
  removeTemporaryFile(cleanupPath_);
  cleanupPath_.clear();
}

}  // namespace pc::zip
