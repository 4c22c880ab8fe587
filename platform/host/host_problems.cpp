#include "platform/host/host_problems.h"

#include <errno.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace pc {

bool isHostResourceError(int error) {
  switch (error) {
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

void reportUnreadable(const std::string& what, int error) {
  static std::mutex guard;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(guard);
  if (!told.insert(what).second) return;
  std::fprintf(stderr, "%s: %s cannot be read: %s\n", program_invocation_short_name, what.c_str(),
               std::strerror(error));
}

}  // namespace pc
