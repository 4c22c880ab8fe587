#pragma once
// The figures DOS gives for a disk (INT 21h 1Ch, 36h and 7303h), from the host file
// system. Sixteen-bit registers cannot hold a modern disk: as DOS does for
// large drives, sectors are 512 bytes, a cluster is the smallest power of two
// up to 64 sectors that keeps the count within 65,535 clusters, and totals
// beyond that (2 GiB less 32 KiB) are reported as that limit.
#include <cstdint>
#include <optional>

namespace pc {

struct Drive;

struct DiskFigures {
  uint16_t sectorsPerCluster = 1;
  uint16_t bytesPerSector = 512;
  uint16_t totalClusters = 0;
  uint16_t freeClusters = 0;
};

DiskFigures scaleDiskFigures(uint64_t totalBytes, uint64_t freeBytes);

// The figures of a drive; nothing when its host file system cannot be asked.
// The built-in drive holds no space of its own: no clusters at all.
std::optional<DiskFigures> diskFiguresOf(const Drive& drive);

// The figures of the extended free-space service of later DOS versions
// (7303h), in 32-bit counts: sectors of 512 bytes, a cluster the host's own
// block (a sector at least), twice that as often as a count needs to fit.
struct ExtendedDiskFigures {
  uint32_t sectorsPerCluster = 1;
  uint32_t bytesPerSector = 512;
  uint32_t freeClusters = 0, totalClusters = 0;
  uint32_t freeSectors = 0, totalSectors = 0;  // held to what 32 bits count
};

ExtendedDiskFigures scaleExtendedDiskFigures(uint64_t totalBytes, uint64_t freeBytes, uint64_t blockBytes);
std::optional<ExtendedDiskFigures> extendedDiskFiguresOf(const Drive& drive);

}  // namespace pc
