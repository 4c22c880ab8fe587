#pragma once
// The check of a finished archive before it takes the place of anything: read
// back from the disk with the record reader, it must hold every entry meant
// for it, in order, each where it was written and with the CRC and sizes it
// was written with, and the comment it was written with. (A check of each new entry's data, inflated again, fits
// beside this one.)
#include <cstdint>
#include <string>
#include <vector>

#include "platform/zip/zip_error.h"

namespace pc::zip {

struct ExpectedEntry {
  std::string name;
  uint32_t crc = 0;
  uint64_t size = 0, compressedSize = 0;
  uint64_t localOffset = 0;
};

// The archive open at `fd`, `size` bytes long, read back: nothing when it
// holds what was meant, else what it does not hold (WriteFailed).
Outcome checkFinishedArchive(int fd, uint64_t size, const std::vector<ExpectedEntry>& expected,
                             const std::string& comment);

}  // namespace pc::zip
