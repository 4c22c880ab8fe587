#pragma once
// The records an update writes: the local header and central record of a new
// entry, a kept entry's central record with its local header moved, and the
// end records. ZIP64 fields go wherever a size or offset reaches 0xFFFFFFFF.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/local_time.h"
#include "platform/zip/zip_names_times.h"
#include "platform/zip/zip_records.h"

namespace pc::zip {

struct NewEntry {
  std::string name;  // host bytes
  bool deflated = false;
  DosTimestamp stamp;
  std::optional<uint32_t> modified;  // the extended timestamp, where it can say the time
  uint32_t unixMode = 0;             // type and permission bits
  uint32_t crc = 0;
  uint64_t size = 0, compressedSize = 0;
  uint64_t localOffset = 0;
  // The local header carries ZIP64 sizes: decided from the file's size
  // before the data is written (the data is never larger than the file).
  bool zip64Sizes() const;
};

// The entry's local header; written again with the same length once its CRC
// and compressed size are known.
std::string localHeader(const NewEntry& entry);

// The entry's record for the central directory.
std::string centralRecord(const NewEntry& entry);

// A kept entry's central record, its local header now at `offset`: only the
// offset changes, into the ZIP64 field where it must (made or widened there,
// with the sizes that read 0xFFFFFFFF). Nothing when its extra fields would
// grow past what a record can hold.
std::optional<std::string> movedCentralRecord(const CentralRecord& record, uint64_t offset);

// The end records of a central directory of `entries` at `offset`, `size`
// bytes long; with the ZIP64 ones where a value needs them or `zip64` asks.
std::string endRecords(uint64_t entries, uint64_t offset, uint64_t size, const std::string& comment, bool zip64);

}  // namespace pc::zip
