#include "platform/host/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace pc {

bool writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

ssize_t readAt(int fd, void* data, size_t length, uint64_t offset) noexcept {
  auto* into = static_cast<char*>(data);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace pc
