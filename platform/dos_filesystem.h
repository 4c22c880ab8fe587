#pragma once
// The host file system as DOS sees it: names, aliases, path resolution inside a
// drive, searches and open files.
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/unique_fd.h"

namespace pc {

// A host entry named by a DOS path, opened race-free inside its drive.
struct HostLocation {
  UniqueFd directory;    // the host directory that holds the entry
  std::string hostName;  // the entry's host name there; for an entry that does
                         // not exist, the last DOS component in capitals
  bool exists = false;
  char driveLetter = 0;
  std::string dosPath;   // the full DOS path in capitals, e.g. C:\DOCS\REPORT.TXT
};

class DosFileSystem {
 public:
  DosFileSystem(DriveTable& drives, int& currentDrive) : drives_(drives), currentDrive_(currentDrive) {}

  // The full DOS form of a path: drive letter, ":\" and the components in
  // capitals, with the current drive and directory filled in and "." and ".."
  // applied (stopping at the root). 0, or a DOS error (3 path not found, 15
  // invalid drive) for a path that cannot be a DOS path.
  int fullPath(std::string_view dosPath, std::string& out) const;

  // Finds the host directory that holds the last component of a DOS path and
  // that component's host entry. 0 when the directory exists (the entry may
  // not: see `exists`), else a DOS error (3 path not found, 15 invalid drive).
  // Never leaves the drive's host directory.
  int locate(std::string_view dosPath, HostLocation& out);

 private:
  DriveTable& drives_;
  int& currentDrive_;
};

}  // namespace pc
