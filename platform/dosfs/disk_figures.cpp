#include "platform/dosfs/disk_figures.h"

#include <sys/statvfs.h>

#include <algorithm>

#include "platform/dosfs/drives.h"

namespace pc {

namespace {
constexpr uint64_t kBytesPerSector = 512;
constexpr uint64_t kMostSectorsPerCluster = 64;
constexpr uint64_t kMostClusters = 0xFFFF;
}  // namespace

DiskFigures scaleDiskFigures(uint64_t totalBytes, uint64_t freeBytes) {
  uint64_t sectorsPerCluster = 1;
  while (sectorsPerCluster < kMostSectorsPerCluster &&
         totalBytes / (sectorsPerCluster * kBytesPerSector) > kMostClusters)
    sectorsPerCluster *= 2;
  uint64_t clusterBytes = sectorsPerCluster * kBytesPerSector;
  uint64_t totalClusters = std::min(totalBytes / clusterBytes, kMostClusters);
  uint64_t freeClusters = std::min(freeBytes / clusterBytes, totalClusters);
  DiskFigures figures;
  figures.sectorsPerCluster = static_cast<uint16_t>(sectorsPerCluster);
  figures.bytesPerSector = static_cast<uint16_t>(kBytesPerSector);
  figures.totalClusters = static_cast<uint16_t>(totalClusters);
  figures.freeClusters = static_cast<uint16_t>(freeClusters);
  return figures;
}

std::optional<DiskFigures> diskFiguresOf(const Drive& drive) {
  if (drive.builtIn) return DiskFigures{};
  struct statvfs host {};
  if (::fstatvfs(drive.rootFd.get(), &host) != 0) return std::nullopt;
  uint64_t unit = host.f_frsize ? host.f_frsize : host.f_bsize;
  return scaleDiskFigures(static_cast<uint64_t>(host.f_blocks) * unit, static_cast<uint64_t>(host.f_bavail) * unit);
}

}  // namespace pc
