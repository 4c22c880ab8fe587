/*
 * Wraps errno values; fromErrno must run before another call can change errno.
 */
#include "platform/host/host_error.h"

#include <cerrno>
#include <cstring>

namespace pc {

HostError HostError::fromErrno() { return HostError(errno); }

std::string HostError::text() const { return std::strerror(number_); }

// Unlisted numbers count as resource failures: EMFILE gives true, ENOENT false.
bool HostError::isResourceFailure() const {
  switch (number_) {
    case 0:
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENAMETOOLONG: return false;
    default: return true;
  }
}

}  // namespace pc
