#pragma once
// BIOSUTIL: DOS and BIOS services for programs of the virtual PC. Every
// routine takes its arguments by reference in a fixed order and answers
// through its out-arguments; status results are 1 for success or yes, 0 for
// failure or no.
#include <cstdint>
#include <string>
#include <vector>

#include "base/interrupt_calls.h"
#include "base/basic_text.h"

namespace lxorb {

// ---- Current drive and directory -----------------------------------------

void GetCurrentDrive(Text& drive);
void GetCurrentDirectory(Text& path);
void SelectDrive(const Text& drive, int16_t& ok);
void CheckDriveValid(const Text& drive, int16_t& ok);
void ListValidDrives(Text& letters);

// ---- Directory search ------------------------------------------------------

// Search attributes the library uses.
constexpr int16_t kSearchAll = 63;
constexpr int16_t kSearchDirectories = 16;
constexpr size_t kFindBufferLength = 43;

void FindFirstEntry(const Text& fileSpec, Text& buffer, int16_t& done, const int16_t& searchAttribute);
void FindNextEntry(const Text& fileSpec, Text& buffer, int16_t& done, const int16_t& searchAttribute);
void CheckFileExists(const Text& name, int16_t& result);
void CheckFileOrDirExists(const Text& name, int16_t& result);

// ---- Directory entry decoding ----------------------------------------------

struct DirEntry {
  Text name;  // 12 characters, blank-padded
  Text date;  // 10 characters, month-day-year
  Text time;  // 10 characters, 12-hour clock with am/pm
  int16_t attributes = 0;
  int32_t size = 0;
};

void DecodeDirEntry(const Text& buffer, DirEntry& entry);

// ---- Directory scan ----------------------------------------------------------

// Rows 0 to highestRow, columns 0 (name), 1 (date), 2 (time), 3 (size), 4
// (attribute text). The scan writes rows 1 to count; row 0 is never used.
class FileTable {
 public:
  static constexpr int16_t kColumns = 5;
  explicit FileTable(int16_t highestRow = 255);

  Text& cell(int16_t row, int16_t column);
  const Text& cell(int16_t row, int16_t column) const;
  int16_t highestRow() const { return highestRow_; }

  // Entries that passed the filter of the last scan but found no row.
  int32_t entriesLeftOut = 0;

 private:
  int16_t highestRow_;
  std::vector<Text> cells_;
};

void ScanDirectory(Text& fileSpec, FileTable& table, const Text& filter, int16_t& count);

// ---- Disk and system information -------------------------------------------

void GetMediaType(Text& drive, Text& text, int16_t& mediaCode);
void GetDosVersion(Text& version);
void GetDiskClusterInfo(Text& drive, int16_t& totalClusters, int16_t& sectorsPerCluster, int16_t& bytesPerSector,
                        int16_t& freeClusters);
void GetDiskSpace(Text& drive, int32_t& totalBytes, int32_t& freeBytes, int32_t& usedBytes);
void GetEquipment(int16_t& printers, int16_t& serialPorts, int16_t& gamePort, int16_t& mathCoprocessor,
                  int16_t& disketteDrives);
void TestPrinterStatusBit1(const int16_t& printer, int16_t& result);
void CheckPrinterReady(const int16_t& printer, int16_t& result);
void GetVerifyFlag(int16_t& state);
void GetVideoMode(int16_t& mode, int16_t& columns, int16_t& page);

// ---- Directory listing display ----------------------------------------------

void ShowDirectoryListing(const int16_t& top, const int16_t& left, const int16_t& textColour,
                          const int16_t& frameColour, const int16_t& background, const int16_t& boxStyle,
                          const int16_t& format, int16_t& height, const FileTable& table, int16_t& choice, Text& marks);

// ---- File and directory maintenance ------------------------------------------

void GetFileAttributes(const Text& name, Text& attributes, int16_t& ok);
void SetFileAttributes(const Text& name, const Text& letters, int16_t& ok);
void MakeDirectory(const Text& name, int16_t& ok);
void RemoveDirectory(const Text& name, int16_t& ok);
void ChangeDirectory(const Text& name, int16_t& ok);
void DeleteFile(const Text& name, int16_t& ok);

// ---- Memory, video mode, verify and print screen ------------------------------

void GetMemorySize(int16_t& kilobytes);
void GetInitialVideoMode(int16_t& mode);
void SetVerify(const int16_t& on);
void PrintScreen();

}  // namespace lxorb
