#pragma once
// The state of the DOS kernel of the virtual PC; its services are installed
// into INT 21h by topic (see services.h).
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/dosfs/dos_filesystem.h"
#include "platform/dosfs/drives.h"
#include "platform/common/memory_layout.h"
#include "platform/host/shared_fd.h"

namespace pc {

class DosKernel {
 public:
  explicit DosKernel(DriveTable driveTable) : drives(std::move(driveTable)), fileSystem(drives, currentDrive) {}

  DriveTable drives;
  int currentDrive = 2;  // 0 = A
  DosFileSystem fileSystem;
  uint16_t dtaSegment = layout::kPspSegment;
  uint16_t dtaOffset = layout::kDefaultDtaOffset;
  bool verify = false;
  uint16_t lastExitCode = 0;  // for 4Dh: AL the code, AH how the program ended
  int programDepth = 0;       // programs running that a program started
  uint16_t pspSegment = layout::kPspSegment;
  uint16_t environmentSegment = layout::kEnvironmentSegment;
  // Told of each regular host file a directory search reports, with its
  // directory and its status (the archiver reads ahead from these).
  std::function<void(const SharedFd& directory, const std::string& hostName, const struct stat& status)> fileFound;

  Drive* current() { return drives.find(currentDrive); }
  // DL as 21h 47h and 36h read it: 0 the current drive, 1 = A.
  Drive* driveFromNumber(uint8_t oneBased) { return oneBased == 0 ? current() : drives.find(oneBased - 1); }
};

}  // namespace pc
