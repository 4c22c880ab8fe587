// Disk figures, the DOS version and the verify switch.
#include <cctype>
#include <iterator>
#include <optional>
#include <string>

#include "platform/dosfs/disk_figures.h"
#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"
#include "platform/dos/dos_file_services.h"
#include "platform/dos/dos_services.h"

namespace pc {

namespace {
// The version this DOS reports: 5.0.
constexpr uint8_t kDosMajorVersion = 5;
constexpr uint8_t kDosMinorVersion = 0;
constexpr uint8_t kOemMicrosoft = 0xFF;
}  // namespace

void installDosDiskServices(Machine& machine) {
  DosKernel& dos = machine.dos();
  InterruptTable& interrupts = machine.interrupts();

  // 1Ch allocation information: DL drive (0 current, 1 = A); AL sectors per
  // cluster, CX bytes per sector, DX clusters, DS:BX the drive's media byte.
  // AL = FFh and no address for a drive that is not there.
  interrupts.provide(0x21, 0x1C, [&dos](Registers& r) {
    Drive* drive = dos.driveFromNumber(r.dl());
    std::optional<DiskFigures> figures = drive ? diskFiguresOf(*drive) : std::nullopt;
    if (!figures) {
      r.setAl(0xFF);
      return;
    }
    r.setAl(static_cast<uint8_t>(figures->sectorsPerCluster));
    r.cx = figures->bytesPerSector;
    r.dx = figures->totalClusters;
    r.ds = layout::kDosTablesSegment;
    r.bx = static_cast<uint16_t>(drive->letter - 'A');
  });

  // 36h free disk space: DL drive (0 current, 1 = A); AX sectors per cluster,
  // BX free clusters, CX bytes per sector, DX clusters; AX = FFFFh for a drive
  // that is not there.
  interrupts.provide(0x21, 0x36, [&dos](Registers& r) {
    Drive* drive = dos.driveFromNumber(r.dl());
    std::optional<DiskFigures> figures = drive ? diskFiguresOf(*drive) : std::nullopt;
    if (!figures) {
      r.ax = 0xFFFF;
      return;
    }
    r.ax = figures->sectorsPerCluster;
    r.bx = figures->freeClusters;
    r.cx = figures->bytesPerSector;
    r.dx = figures->totalClusters;
  });

  // 7303h extended free space, as later DOS versions give it for large
  // disks: DS:DX the drive's root ("C:\"), ES:DI a buffer of CX bytes (2Ch
  // at least), filled with 32-bit figures. Other 73h functions are not here.
  interrupts.provide(
      0x21, 0x73, dosService([&machine, &dos](const Registers& r) {
        if (r.al() != 0x03) return DosError::NoFatFunction;
        constexpr uint16_t kRecordSize = 0x2C;
        if (r.cx < kRecordSize) return DosError::BadLength;
        const std::string root = nameArgument(machine, r);
        const bool named = root.size() >= 2 && root[1] == ':' && std::isalpha(static_cast<unsigned char>(root[0]));
        Drive* drive = named ? dos.driveFromNumber(static_cast<uint8_t>(std::toupper(root[0]) - 'A' + 1)) : nullptr;
        std::optional<ExtendedDiskFigures> figures = drive ? extendedDiskFiguresOf(*drive) : std::nullopt;
        if (!figures) return DosError::InvalidDrive;
        const uint32_t fields[] = {figures->sectorsPerCluster, figures->bytesPerSector, figures->freeClusters,
                                   figures->totalClusters,     figures->freeSectors,    figures->totalSectors,
                                   figures->freeClusters,      figures->totalClusters};
        std::string record(kRecordSize, '\0');
        record[0] = static_cast<char>(kRecordSize);  // the size filled in; version 0
        for (size_t i = 0; i < std::size(fields); ++i)
          for (size_t byte = 0; byte < 4; ++byte) record[4 + 4 * i + byte] = static_cast<char>(fields[i] >> (8 * byte));
        machine.memory().writeBytes(r.es, r.di, record);
        return DosError::None;
      }));

  // 30h version: AL major, AH minor, BH the OEM, BL:CX no serial number.
  interrupts.provide(0x21, 0x30, [](Registers& r) {
    r.setAl(kDosMajorVersion);
    r.setAh(kDosMinorVersion);
    r.bx = static_cast<uint16_t>(kOemMicrosoft << 8);
    r.cx = 0;
  });

  // 2Eh set verify: AL 0 off, 1 on; other values are not a setting and change nothing.
  interrupts.provide(0x21, 0x2E, [&dos](Registers& r) {
    if (r.al() <= 1) dos.verify = r.al() == 1;
  });

  // 54h get verify: AL 0 off, 1 on.
  interrupts.provide(0x21, 0x54, [&dos](Registers& r) { r.setAl(dos.verify ? 1 : 0); });
}

}  // namespace pc
