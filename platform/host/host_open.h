#pragma once
// openat for the host entries that DOS names, with one seam for tests: a hook
// that runs after an entry was looked up and just before it is opened, so that
// a test can change the host in that very gap (swap the entry for a link). The
// programs leave it empty; it costs them one test before each open.
#include <fcntl.h>
#include <sys/types.h>

#include <functional>

namespace pc {

// Called with the directory, the name and the flags of the open to come.
inline std::function<void(int directoryFd, const char* name, int flags)> beforeHostOpen;

inline int openHostAt(int directoryFd, const char* name, int flags, mode_t mode = 0) {
  if (beforeHostOpen) beforeHostOpen(directoryFd, name, flags);
  return ::openat(directoryFd, name, flags, mode);
}

}  // namespace pc
