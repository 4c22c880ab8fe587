#pragma once
// The figures DOS gives for a disk (INT 21h 1Ch and 36h), from the host file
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

}  // namespace pc
