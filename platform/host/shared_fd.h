#pragma once
// A host file descriptor held by several owners at once (a drive's root
// directory, lent to every lookup inside it); closed when the last copy goes.
#include <memory>
#include <utility>

#include "platform/host/unique_fd.h"

namespace pc {

class SharedFd {
 public:
  SharedFd() = default;
  explicit SharedFd(UniqueFd fd) {
    if (fd) fd_ = std::make_shared<const UniqueFd>(std::move(fd));
  }

  int get() const { return fd_ ? fd_->get() : -1; }
  bool valid() const { return get() >= 0; }
  explicit operator bool() const { return valid(); }

 private:
  std::shared_ptr<const UniqueFd> fd_;
};

}  // namespace pc
