#pragma once
// The records of an existing archive as they are on the disk, read the way
// the common readers read them: the end record found from the end of the file
// and taken only when its central directory is there (a record inside the
// comment of another is comment), the ZIP64 end record through its locator,
// sizes and offsets from the ZIP64 field where the 32-bit ones say so (and as
// they are where there is none), a self-extracting stub before the first
// entry, a few stray bytes after the comment. Each entry's bytes (local
// header, data, data descriptor) are known as a span of the file, so an
// update can copy them as they are.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zip/zip_error.h"

namespace pc::zip {

struct CentralRecord {
  std::string raw;   // the record as the central directory holds it
  std::string name;  // its name, as its bytes are
  uint16_t flags = 0, method = 0;
  uint32_t crc = 0;
  uint64_t size = 0, compressedSize = 0;
  uint64_t localOffset = 0;  // where its local header is in the file
  uint64_t spanEnd = 0;      // where its bytes end: the next entry's local header, or the central directory
  // Where the 32-bit field reads 0xFFFFFFFF and the ZIP64 field holds the value.
  bool sizeInZip64 = false, compressedInZip64 = false, offsetInZip64 = false, diskInZip64 = false;

  std::string extra() const;  // the record's extra fields
};

struct ArchiveRecords {
  uint64_t prefixSize = 0;             // the bytes before the first entry: none, or a self-extracting stub
  std::vector<CentralRecord> entries;  // in the order of the central directory
  std::string comment;
  bool zip64End = false;  // its end records include the ZIP64 ones
};

// Reads the records of the archive open at `fd`, `size` bytes long (read
// with pread). A file of no bytes is an archive without entries. On failure,
// NotAnArchive when there is no end record at all, else Inconsistent with
// what is wrong in the words of a user.
Outcome readArchiveRecords(int fd, uint64_t size, ArchiveRecords& out);

}  // namespace pc::zip
