// A preload library for the fault tests of the built programs: it makes
// chosen system calls fail and records the order of the calls that put a file
// on the disk. Set by the environment of the program it is loaded into:
//   LXORB_FAIL_WRITE=N   the Nth write to a regular file fails with ENOSPC (a
//                        copy_file_range counts as a write to its target)
//   LXORB_FAIL_FSYNC=N   the Nth fsync or fdatasync fails with EIO
//   LXORB_FAIL_RENAME=N  the Nth rename fails with EIO (a link counts as a
//                        rename: it names a file written without a name)
//   LXORB_FAIL_CLOSE=N   the Nth close of a regular file open for writing
//                        fails with EIO, as a network file system reports a
//                        write it could not make; the file is closed all the
//                        same, as close always does
//   LXORB_NO_TMPFILE=open  an open with O_TMPFILE fails with EOPNOTSUPP, as on
//                        a file system without it
//   LXORB_NO_TMPFILE=link  a link from /proc/self/fd, or of a descriptor by
//                        itself, fails with ENOENT, as without /proc
//   LXORB_CALL_LOG=FILE  one line per write, fsync, rename and such a close,
//                        appended: "write PATH", "fsync PATH", "rename FROM
//                        TO", "close PATH"
// Counting starts at 1 for each kind of call; a call that is made to fail does
// not happen, but for close.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { kWrite, kFsync, kRename, kClose, kKinds };

static const char* const kFailVariables[kKinds] = {"LXORB_FAIL_WRITE", "LXORB_FAIL_FSYNC", "LXORB_FAIL_RENAME",
                                                   "LXORB_FAIL_CLOSE"};
static const int kErrors[kKinds] = {ENOSPC, EIO, EIO, EIO};
static const char* const kNames[kKinds] = {"write", "fsync", "rename", "close"};
static long calls[kKinds];

static void* next(const char* symbol) { return dlsym(RTLD_NEXT, symbol); }

static int isRegularFile(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Appends a line to the call log with the raw system call, so that the log
// itself is neither counted nor failed.
static void logCall(enum Kind kind, const char* first, const char* second) {
  const char* path = getenv("LXORB_CALL_LOG");
  if (!path || !*path) return;
  char line[4200];
  int length = snprintf(line, sizeof line, "%s %s%s%s\n", kNames[kind], first, second ? " " : "", second ? second : "");
  if (length <= 0) return;
  if (length >= (int)sizeof line) length = sizeof line - 1;
  int log = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) return;
  syscall(SYS_write, log, line, (size_t)length);
  syscall(SYS_close, log);
}

static void logDescriptor(enum Kind kind, int fd) {
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  target[n > 0 ? n : 0] = '\0';
  logCall(kind, target, NULL);
}

// Counts the call; true when it is the one to fail (errno is set then).
static int failsNow(enum Kind kind) {
  long n = ++calls[kind];
  const char* chosen = getenv(kFailVariables[kind]);
  if (!chosen || atol(chosen) != n) return 0;
  errno = kErrors[kind];
  return 1;
}

// A write to a regular file: counted, logged, perhaps failed.
static int writeFails(int fd) {
  if (!isRegularFile(fd)) return 0;
  if (failsNow(kWrite)) return 1;
  logDescriptor(kWrite, fd);
  return 0;
}

ssize_t write(int fd, const void* data, size_t length) {
  if (writeFails(fd)) return -1;
  return ((ssize_t(*)(int, const void*, size_t))next("write"))(fd, data, length);
}

ssize_t pwrite(int fd, const void* data, size_t length, off_t offset) {
  if (writeFails(fd)) return -1;
  return ((ssize_t(*)(int, const void*, size_t, off_t))next("pwrite"))(fd, data, length, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t length, off_t offset) {
  if (writeFails(fd)) return -1;
  return ((ssize_t(*)(int, const void*, size_t, off_t))next("pwrite64"))(fd, data, length, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  if (writeFails(fd)) return -1;
  return ((ssize_t(*)(int, const struct iovec*, int))next("writev"))(fd, parts, count);
}

ssize_t copy_file_range(int from, loff_t* fromOffset, int to, loff_t* toOffset, size_t length, unsigned int flags) {
  if (writeFails(to)) return -1;
  return ((ssize_t(*)(int, loff_t*, int, loff_t*, size_t, unsigned int))next("copy_file_range"))(
      from, fromOffset, to, toOffset, length, flags);
}

int fsync(int fd) {
  if (failsNow(kFsync)) return -1;
  logDescriptor(kFsync, fd);
  return ((int (*)(int))next("fsync"))(fd);
}

int fdatasync(int fd) {
  if (failsNow(kFsync)) return -1;
  logDescriptor(kFsync, fd);
  return ((int (*)(int))next("fdatasync"))(fd);
}

int rename(const char* from, const char* to) {
  if (failsNow(kRename)) return -1;
  logCall(kRename, from, to);
  return ((int (*)(const char*, const char*))next("rename"))(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  if (failsNow(kRename)) return -1;
  logCall(kRename, from, to);
  return ((int (*)(int, const char*, int, const char*))next("renameat"))(fromDirectory, from, toDirectory, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags) {
  if (failsNow(kRename)) return -1;
  logCall(kRename, from, to);
  return ((int (*)(int, const char*, int, const char*, unsigned int))next("renameat2"))(fromDirectory, from,
                                                                                        toDirectory, to, flags);
}

static int noTmpfile(const char* what) {
  const char* refused = getenv("LXORB_NO_TMPFILE");
  return refused && strcmp(refused, what) == 0;
}

static int openatRefused(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE || !noTmpfile("open")) return 0;
  errno = EOPNOTSUPP;
  return 1;
}

int openat(int directory, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  if (openatRefused(flags)) return -1;
  return ((int (*)(int, const char*, int, ...))next("openat"))(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  if (openatRefused(flags)) return -1;
  return ((int (*)(int, const char*, int, ...))next("openat64"))(directory, path, flags, mode);
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  // A descriptor linked by itself (AT_EMPTY_PATH) goes as its /proc name:
  // refused alike, as without the privilege, and logged under that name.
  char self[64];
  const char* named = from;
  if ((flags & AT_EMPTY_PATH) && from[0] == '\0') {
    snprintf(self, sizeof self, "/proc/self/fd/%d", fromDirectory);
    named = self;
  }
  if (noTmpfile("link") && strncmp(named, "/proc/self/fd/", 14) == 0) {
    errno = ENOENT;
    return -1;
  }
  if (failsNow(kRename)) return -1;
  logCall(kRename, named, to);
  return ((int (*)(int, const char*, int, const char*, int))next("linkat"))(fromDirectory, from, toDirectory, to,
                                                                            flags);
}

// A close of a regular file open for writing: counted, logged, and made to
// report EIO after it closed the file.
int close(int fd) {
  int flags = fcntl(fd, F_GETFL);
  int counted = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && isRegularFile(fd);
  int failing = counted && failsNow(kClose);
  if (counted && !failing) logDescriptor(kClose, fd);
  int closed = ((int (*)(int))next("close"))(fd);
  if (!failing) return closed;
  errno = kErrors[kClose];
  return -1;
}
