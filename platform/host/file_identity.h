#pragma once
// Whether two status records name one file: the same device and inode.
#include <sys/stat.h>

namespace pc {

inline bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace pc
