// The DOS disk services of the virtual PC: allocation information (1Ch), free
// space scaled into 16-bit registers (36h) and in 32-bit figures (7303h), the
// version (30h) and the verify switch (2Eh, 54h).
#include <sys/statvfs.h>

#include <algorithm>
#include <vector>

#include "pc_fixture.h"
#include "platform/dosfs/disk_figures.h"

namespace {

// Checks the disk figures at two levels. The scaling functions are called with made-up sizes whose
// results can be worked out by hand, and the DOS services are called through INT 21h and held
// against what statvfs says of the same host directory. Because the host's free space can change
// during a run, those comparisons use bounds instead of equal values.
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kLargestDiskBytes = 64ull * 512 * 65535;  // 2 GiB less 32 KiB

TEST(DiskFiguresTest, ClusterSizeIsTheSmallestThatFitsAndLargeDisksAreCapped) {
  struct Case {
    uint64_t totalBytes, freeBytes;
    uint16_t sectorsPerCluster, totalClusters, freeClusters;
  };
  // The cluster size doubles until the count fits in 16 bits. 81,920,000 bytes are 160,000
  // sectors; 2 to a cluster leave 80,000, still too many, and 4 give 40,000. At 64 sectors the
  // doubling ends and the counts are capped: 2048 MiB would be 65,536 clusters and is given as
  // 65,535.
  for (const Case& c : std::vector<Case>{
           {0, 0, 1, 0, 0},
           {1 * kMiB, 1 * kMiB, 1, 2048, 2048},
           {81'920'000, 20'480'000, 4, 40000, 10000},
           {65535ull * 512, 1000, 1, 65535, 1},  // fits exactly with one sector per cluster
           {65536ull * 512, 65536ull * 512, 2, 32768, 32768},
           {1000, 700, 1, 1, 1},  // parts of a cluster are not counted
           {kLargestDiskBytes, 1 * kMiB, 64, 65535, 32},
           {2048 * kMiB, 1024 * kMiB, 64, 65535, 32768},
           {10'000'000 * kMiB, 3'000'000 * kMiB, 64, 65535, 65535},  // both capped
           {10 * kMiB, 20 * kMiB, 1, 20480, 20480},                  // free never exceeds total
       }) {
    pc::DiskFigures f = pc::scaleDiskFigures(c.totalBytes, c.freeBytes);
    EXPECT_EQ(f.bytesPerSector, 512) << c.totalBytes;
    EXPECT_EQ(f.sectorsPerCluster, c.sectorsPerCluster) << c.totalBytes;
    EXPECT_EQ(f.totalClusters, c.totalClusters) << c.totalBytes;
    EXPECT_EQ(f.freeClusters, c.freeClusters) << c.totalBytes;
  }
}

TEST(DiskFiguresTest, ExtendedFiguresCountInTheHostsBlocksWithin32Bits) {
  struct Case {
    uint64_t totalBytes, freeBytes, blockBytes;
    uint32_t sectorsPerCluster, totalClusters, freeClusters, totalSectors;
  };
  constexpr uint64_t kGiB = 1024 * kMiB;
  // A cluster starts as one host block, or one sector for a block size of 0, and doubles while the
  // count needs more than 32 bits. 64 TiB in 4096-byte blocks are 2^34 clusters; 32 sectors to a
  // cluster still give 2^32, one too many, so it takes 64. Total sectors come from the bytes and
  // not from whole clusters: 252 GB give 492,187,500, where 61,523,437 clusters of 8 would make
  // 492,187,496.
  for (const Case& c : std::vector<Case>{
           {0, 0, 4096, 8, 0, 0, 0},
           {252'000'000'000, 231'000'000'000, 4096, 8, 61'523'437, 56'396'484, 492'187'500},  // 252 GB
           {81'920'000, 20'480'000, 1024, 2, 80000, 20000, 160000},
           {1000, 700, 0, 1, 1, 1, 1},  // parts of a cluster are not counted
           {64 * 1024 * kGiB, 64 * kGiB, 4096, 64, 2'147'483'648, 2'097'152, 0xFFFFFFFF},  // 64 TiB
           {10 * kMiB, 20 * kMiB, 4096, 8, 2560, 2560, 20480},                             // free never exceeds total
       }) {
    pc::ExtendedDiskFigures f = pc::scaleExtendedDiskFigures(c.totalBytes, c.freeBytes, c.blockBytes);
    EXPECT_EQ(f.bytesPerSector, 512u) << c.totalBytes;
    EXPECT_EQ(f.sectorsPerCluster, c.sectorsPerCluster) << c.totalBytes;
    EXPECT_EQ(f.totalClusters, c.totalClusters) << c.totalBytes;
    EXPECT_EQ(f.freeClusters, c.freeClusters) << c.totalBytes;
    EXPECT_EQ(f.totalSectors, c.totalSectors) << c.totalBytes;
  }
}

class DiskServicesTest : public PcTest {
 protected:
  pc::Registers call(uint16_t ax, uint16_t dx = 0) {
    pc::Registers r;
    r.ax = ax;
    r.dx = dx;
    // DS starts as a known segment, so a test can tell whether the service replaced it.
    r.ds = r.es = machine->data().segment();
    machine->interrupt(0x21, r);
    return r;
  }
};

TEST_F(DiskServicesTest, FreeSpaceOfAHostDriveMatchesItsFileSystem) {
  // Free space is taken before and after the call, as other programs may change it in between; the
  // lower and the higher figure then bound the answer.
  struct statvfs before {};
  ASSERT_EQ(::statvfs(drive.path().c_str(), &before), 0);
  pc::Registers r = call(0x3600, 3);
  struct statvfs after {};
  ASSERT_EQ(::statvfs(drive.path().c_str(), &after), 0);

  // statvfs counts f_blocks and f_bavail in units of f_frsize, not of f_bsize.
  uint64_t unit = before.f_frsize;
  uint64_t total = uint64_t{before.f_blocks} * unit;
  uint64_t freeLow = uint64_t{std::min(before.f_bavail, after.f_bavail)} * unit;
  uint64_t freeHigh = uint64_t{std::max(before.f_bavail, after.f_bavail)} * unit;
  // AX holds the sectors in a cluster and CX the bytes in a sector; DX and BX count all and free
  // clusters.
  uint64_t clusterBytes = uint64_t{r.ax} * r.cx;
  ASSERT_GT(clusterBytes, 0u);
  EXPECT_EQ(r.cx, 512);
  EXPECT_LE(r.ax, 64);
  uint64_t reportedTotal = clusterBytes * r.dx, reportedFree = clusterBytes * r.bx;
  // Within one cluster of the host's figures, or of the 2 GiB limit for a larger disk;
  // other tests write to the same file system meanwhile, so free space has some slack.
  auto scaled = [](uint64_t bytes) { return std::min(bytes, kLargestDiskBytes); };
  constexpr uint64_t slack = 8 * kMiB;
  // Clusters are rounded down, so the true total lies at or above the reported one and less than
  // one cluster beyond it.
  EXPECT_LE(reportedTotal, scaled(total));
  EXPECT_GT(reportedTotal + clusterBytes, scaled(total));
  EXPECT_LE(reportedFree, scaled(freeHigh + slack));
  EXPECT_GE(reportedFree + clusterBytes + slack, scaled(freeLow));

  // Drive 0 means the current drive, here C:, which is number 3. Free clusters in BX are not
  // compared, as they may have changed since.
  pc::Registers current = call(0x3600, 0);
  EXPECT_EQ(current.ax, r.ax);
  EXPECT_EQ(current.dx, r.dx);
}

TEST_F(DiskServicesTest, ExtendedFreeSpaceGivesTheHostsFiguresWhole) {
  // Puts the root's name at offset 0x100 and has the answer written at 0x200 of the same segment,
  // where dword reads it. CX tells the service how long the answer's buffer is.
  auto extended = [&](const std::string& root, uint16_t al = 0x03, uint16_t length = 0x2C) {
    // The zero byte is added as a character of the string so that writeBytes stores it; DOS names
    // end with one.
    std::string asciiz = root + '\0';
    machine->memory().writeBytes(machine->data().segment(), 0x100, asciiz);
    pc::Registers r;
    r.ax = static_cast<uint16_t>(0x7300 | al);
    r.ds = r.es = machine->data().segment();
    r.dx = 0x100;
    r.di = 0x200;
    r.cx = length;
    machine->interrupt(0x21, r);
    return r;
  };
  // Joins two 16-bit words, the low one first; the offset counts from the start of the answer.
  auto dword = [&](uint16_t at) {
    return uint64_t{machine->memory().read16(machine->data().segment(), static_cast<uint16_t>(0x200 + at))} |
           uint64_t{machine->memory().read16(machine->data().segment(), static_cast<uint16_t>(0x202 + at))} << 16;
  };
  struct statvfs host {};
  ASSERT_EQ(::statvfs(drive.path().c_str(), &host), 0);
  pc::Registers r = extended("C:\\");
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(machine->memory().read16(machine->data().segment(), 0x200), 0x2C);
  const uint64_t clusterBytes = dword(0x04) * dword(0x08);
  EXPECT_EQ(dword(0x08), 512u);
  EXPECT_GE(clusterBytes, uint64_t{host.f_frsize});
  const uint64_t total = uint64_t{host.f_blocks} * host.f_frsize;
  EXPECT_LE(dword(0x10) * clusterBytes, total);
  EXPECT_GT(dword(0x10) * clusterBytes + clusterBytes, total) << "the whole disk, not capped";
  const uint64_t free = uint64_t{host.f_bavail} * host.f_frsize;
  constexpr uint64_t slack = 64 * kMiB;  // other tests write meanwhile
  EXPECT_LE(dword(0x0C) * clusterBytes, free + slack);
  EXPECT_GE(dword(0x0C) * clusterBytes + clusterBytes + slack, free);
  // The answer gives the free and total clusters a second time at 0x1C and 0x20, and both copies
  // must agree.
  EXPECT_EQ(dword(0x1C), dword(0x0C));
  EXPECT_EQ(dword(0x20), dword(0x10));

  EXPECT_FALSE(extended("c:").carry()) << "the root's letter is enough";
  pc::Registers builtIn = extended("Z:\\");
  EXPECT_FALSE(builtIn.carry());
  EXPECT_EQ(dword(0x10), 0u);
  struct Case {
    const char* root;
    uint16_t al, length, error;
  };
  // A root without a letter is an invalid drive (15), and a length one byte below 0x2C is a bad
  // length (24). An unknown subfunction answers 0x7300 in AX, with the 02h of the call gone from
  // AL.
  for (const Case& c :
       {Case{"Q:\\", 3, 0x2C, 15}, Case{"\\", 3, 0x2C, 15}, Case{"C:\\", 3, 0x2B, 24}, Case{"C:\\", 2, 0x2C, 0x7300}}) {
    pc::Registers failed = extended(c.root, c.al, c.length);
    EXPECT_TRUE(failed.carry()) << c.root;
    EXPECT_EQ(failed.ax, c.error) << c.root;
  }
}

TEST_F(DiskServicesTest, DriveThatIsNotThereGivesTheFailureSigns) {
  // 4 and 17 are the unmapped D: and Q:, while 27 and 0xF1 lie beyond Z:, which is 26.
  for (uint16_t dl : {uint16_t(4), uint16_t(17), uint16_t(27), uint16_t(0xF1)}) {
    pc::Registers space = call(0x3600, dl);
    EXPECT_EQ(space.ax, 0xFFFF) << dl;
    pc::Registers allocation = call(0x1C00, dl);
    EXPECT_EQ(allocation.al(), 0xFF) << dl;
    EXPECT_EQ(allocation.ds, machine->data().segment()) << dl;  // no address given
  }
}

TEST_F(DiskServicesTest, AllocationInformationPointsAtTheDrivesMediaByte) {
  testing_support::TempDir floppy;
  start({{"DOS_DRIVE_A", floppy.path()}});
  // Drives have a media byte each, at an index counted from 0 for A:. DL counts from 1, so 3 leads
  // to index 2, and 0 leads there too because C: is current.
  for (auto [dl, index] : std::vector<std::pair<uint16_t, uint16_t>>{{0, 2}, {1, 0}, {3, 2}, {26, 25}}) {
    pc::Registers r = call(0x1C00, dl);
    EXPECT_EQ(r.ds, pc::layout::kDosTablesSegment) << dl;
    EXPECT_EQ(r.bx, index) << dl;
    EXPECT_EQ(machine->memory().read8(r.ds, r.bx), 0xF8) << dl;
  }
  // Both services must describe the drive alike, though 1Ch gives the sectors per cluster in AL
  // and 36h in AX.
  pc::Registers c = call(0x1C00, 3), space = call(0x3600, 3);
  EXPECT_EQ(c.al(), space.ax);
  EXPECT_EQ(c.cx, space.cx);
  EXPECT_EQ(c.dx, space.dx);
}

TEST_F(DiskServicesTest, BuiltInDriveHoldsNoSpace) {
  // Drive 26 is Z:. It exists, so AX is a cluster size and not the 0xFFFF of a missing drive, even
  // with no clusters at all.
  pc::Registers r = call(0x3600, 26);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(r.cx, 512);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.bx, 0);
}

TEST_F(DiskServicesTest, VersionAndVerifySwitch) {
  pc::Registers version = call(0x3000);
  EXPECT_EQ(version.al(), 5);
  EXPECT_EQ(version.ah(), 0);

  // 54h reports in AL the switch that 2Eh sets from AL; it is off at the start.
  EXPECT_EQ(call(0x5400).al(), 0);
  call(0x2E01);
  EXPECT_EQ(call(0x5400).al(), 1);
  call(0x2E02);  // not a setting: the switch stays on
  EXPECT_EQ(call(0x5400).al(), 1);
  call(0x2E00);
  EXPECT_EQ(call(0x5400).al(), 0);
}

}  // namespace
