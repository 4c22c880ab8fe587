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

namespace {

// The host's total and free bytes of a drive, and its block size.
struct HostSpace {
  uint64_t total = 0, free = 0, block = 0;
};

std::optional<HostSpace> hostSpaceOf(const Drive& drive) {
  struct statvfs host {};
  if (::fstatvfs(drive.rootFd.get(), &host) != 0) return std::nullopt;
  uint64_t unit = host.f_frsize ? host.f_frsize : host.f_bsize;
  return HostSpace{static_cast<uint64_t>(host.f_blocks) * unit, static_cast<uint64_t>(host.f_bavail) * unit, unit};
}

constexpr uint64_t kMost32 = 0xFFFFFFFF;

}  // namespace

std::optional<DiskFigures> diskFiguresOf(const Drive& drive) {
  if (drive.builtIn) return DiskFigures{};
  std::optional<HostSpace> space = hostSpaceOf(drive);
  if (!space) return std::nullopt;
  return scaleDiskFigures(space->total, space->free);
}

ExtendedDiskFigures scaleExtendedDiskFigures(uint64_t totalBytes, uint64_t freeBytes, uint64_t blockBytes) {
  uint64_t sectorsPerCluster = 1;
  while (sectorsPerCluster * kBytesPerSector < blockBytes) sectorsPerCluster *= 2;
  while (totalBytes / (sectorsPerCluster * kBytesPerSector) > kMost32) sectorsPerCluster *= 2;
  const uint64_t clusterBytes = sectorsPerCluster * kBytesPerSector;
  freeBytes = std::min(freeBytes, totalBytes);
  ExtendedDiskFigures figures;
  figures.sectorsPerCluster = static_cast<uint32_t>(sectorsPerCluster);
  figures.bytesPerSector = static_cast<uint32_t>(kBytesPerSector);
  figures.totalClusters = static_cast<uint32_t>(totalBytes / clusterBytes);
  figures.freeClusters = static_cast<uint32_t>(freeBytes / clusterBytes);
  figures.totalSectors = static_cast<uint32_t>(std::min(totalBytes / kBytesPerSector, kMost32));
  figures.freeSectors = static_cast<uint32_t>(std::min(freeBytes / kBytesPerSector, kMost32));
  return figures;
}

std::optional<ExtendedDiskFigures> extendedDiskFiguresOf(const Drive& drive) {
  if (drive.builtIn) return ExtendedDiskFigures{};
  std::optional<HostSpace> space = hostSpaceOf(drive);
  if (!space) return std::nullopt;
  return scaleExtendedDiskFigures(space->total, space->free, space->block);
}

}  // namespace pc
