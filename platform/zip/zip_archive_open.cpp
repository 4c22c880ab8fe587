/*
 * Opens files by name relative to a directory descriptor and, for an archive, ties an exclusive
 * flock to the file that name currently leads to. Each locking attempt goes through the plain open
 * first, so a name that became a link or a special file during a wait is refused as well.
 */
#include "platform/zip/zip_archive_open.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/host/file_identity.h"
#include "platform/host/host_open.h"

namespace pc::zip {

// On failure `file` keeps what it held, but `info` may already describe the refused file.
Outcome openRegularFile(int directoryFd, const std::string& name, UniqueFd& file, struct stat& info, bool* missing) {
  if (missing) *missing = false;
  int fd = openHostAt(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT && missing) *missing = true;
    if (error == ELOOP) return Outcome::failure(Problem::CannotOpen, "a symbolic link, not followed");
    return Outcome::failure(Problem::CannotOpen, systemText(error));
  }
  UniqueFd opened(fd);
  if (::fstat(fd, &info) != 0) return Outcome::failure(Problem::CannotOpen, systemText(errno));
  if (!S_ISREG(info.st_mode)) return Outcome::failure(Problem::CannotOpen, "not a regular file");
  // O_NONBLOCK stays set: it only kept the open from waiting on a fifo or a
  // device, and the reads of a regular file never block on it.
  file = std::move(opened);
  return {};
}

Outcome openLocked(int directory, const std::string& name, UniqueFd& file, struct stat& info, bool& missing,
                   const std::function<void()>& onWait, const std::function<bool()>& keepWaiting) {
  bool told = false;
  for (int attempt = 0;; ++attempt) {
    Outcome opened = openRegularFile(directory, name, file, info, &missing);
    if (!opened.ok()) return opened;
    bool waited = false;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return Outcome::failure(Problem::CannotOpen, systemText(errno));
      if (onWait && !told) onWait();
      told = true;
      // The loop below does not sleep between non-blocking tries, so `keepWaiting` sets their
      // pace; without it, flock itself blocks.
      const int how = keepWaiting ? LOCK_EX | LOCK_NB : LOCK_EX;
      while (::flock(file.get(), how) != 0) {
        const int error = errno;
        if (error != EINTR && error != EWOULDBLOCK) return Outcome::failure(Problem::CannotOpen, systemText(error));
        // Only a non-blocking try gives EWOULDBLOCK, so `keepWaiting` is not empty here; EINTR
        // just tries again.
        if (error == EWOULDBLOCK && !keepWaiting())
          return Outcome::failure(Problem::CannotOpen, "the wait was stopped");
      }
      waited = true;
    }
    struct stat named {};
    // If the previous holder renamed a new archive into place, the lock just won is on the old
    // inode and protects nothing under this name. A failed lookup also goes round again, and the
    // next open then reports a name that is gone as missing.
    if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, info)) {
      // Another program may have written to it in place while this one waited.
      if (waited && ::fstat(file.get(), &info) != 0) return Outcome::failure(Problem::CannotOpen, systemText(errno));
      return {};
    }
    // Tested after the comparison, so attempts 0 to 100 give 101 full tries.
    if (attempt == 100) return Outcome::failure(Problem::CannotOpen, "the archive keeps being replaced");
  }
}

}  // namespace pc::zip
