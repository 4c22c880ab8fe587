#include "platform/host/directory_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pc {

namespace {
// A name renamed away may be there still: an exchange of two names reports
// each as moved away last. Only a name removed is surely gone.
constexpr uint32_t kAppearEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM;
constexpr uint32_t kNameEvents = kAppearEvents | IN_DELETE | IN_MOVED_FROM;
// A read that leaves this much of the buffer unused has emptied the queue.
constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
}  // namespace

DirectoryWatch::DirectoryWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

int DirectoryWatch::watch(int directoryFd) {
  if (!fd_) return -1;
  // The open directory itself, never a path that could lead elsewhere.
  std::string self = "/proc/self/fd/" + std::to_string(directoryFd);
  return ::inotify_add_watch(fd_.get(), self.c_str(), kNameEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
}

void DirectoryWatch::collect(const std::function<void(int, std::string_view, bool)>& nameChanged,
                             const std::function<void(int)>& readAgain, const std::function<void()>& overflowed) {
  if (!fd_) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW)
        overflowed();
      else if (event->mask & kSelfEvents)
        readAgain(event->wd);
      else if ((event->mask & kNameEvents) && event->len > 0)
        nameChanged(event->wd, std::string_view(event->name, ::strnlen(event->name, event->len)),
                    (event->mask & kAppearEvents) != 0);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    if (static_cast<size_t>(n) <= sizeof buffer - kLargestEvent) return;
  }
}

}  // namespace pc
