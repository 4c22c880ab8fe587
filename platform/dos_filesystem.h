#pragma once
// The host file system as DOS sees it: names, aliases, path resolution inside a
// drive, searches and open files.
#include "platform/drives.h"

namespace pc {

class DosFileSystem {
 public:
  explicit DosFileSystem(DriveTable& drives) : drives_(drives) {}

 private:
  DriveTable& drives_;
};

}  // namespace pc
