#pragma once
// Which host directories changed since the DOS view read them, and which of
// their names: one inotify watch per directory read. Where the host gives no
// watch, callers fall back on the directory's times.
#include <functional>
#include <string>
#include <string_view>

#include "platform/host/unique_fd.h"

namespace pc {

class DirectoryWatch {
 public:
  DirectoryWatch();

  // A watch on an open directory, or -1 when none can be had.
  int watch(int directoryFd);

  // Hands over what happened since the last call: a name of a watched
  // directory that may be there now (it appeared, may have changed its kind,
  // or was renamed away, perhaps in an exchange with another) or surely went,
  // in the order of the events; or a whole directory to read again (its
  // watch overflowed, or it went away).
  void collect(const std::function<void(int watch, std::string_view name, bool appeared)>& nameChanged,
               const std::function<void(int watch)>& readAgain, const std::function<void()>& overflowed);

 private:
  UniqueFd fd_;
};

}  // namespace pc
