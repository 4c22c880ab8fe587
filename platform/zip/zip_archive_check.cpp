/*
 * Reads a finished archive's records back through its descriptor and compares them with what the
 * caller meant to write, ending at the first difference.
 */
#include "platform/zip/zip_archive_check.h"

#include "platform/zip/zip_records.h"

namespace pc::zip {

Outcome checkFinishedArchive(int fd, uint64_t size, const std::vector<ExpectedEntry>& expected,
                             const std::string& comment) {
  auto failed = [](const std::string& what) {
    return Outcome::failure(Problem::WriteFailed, "the new archive failed its check (" + what + ")");
  };
  ArchiveRecords records;
  if (Outcome read = readArchiveRecords(fd, size, records); !read.ok()) {
    // Running out of memory proves nothing about the archive, so that outcome goes back unchanged;
    // other read failures become WriteFailed with the reader's detail.
    if (read.problem == Problem::OutOfMemory) return read;
    return failed(read.detail);
  }
  // Must come before the loop, which indexes both lists with one `i`: two records read for three
  // expected end here.
  if (records.entries.size() != expected.size())
    return failed(std::to_string(records.entries.size()) + " entries read back, " + std::to_string(expected.size()) +
                  " written");
  for (size_t i = 0; i < expected.size(); ++i) {
    const CentralRecord& got = records.entries[i];
    const ExpectedEntry& meant = expected[i];
    // Entries are paired by position, so the right entries in another order fail too.
    if (got.name != meant.name || got.crc != meant.crc || got.size != meant.size ||
        got.compressedSize != meant.compressedSize || got.localOffset != meant.localOffset)
      return failed("the entry " + meant.name + " reads back otherwise");
  }
  if (records.comment != comment) return failed("its comment reads back otherwise");
  return {};
}

}  // namespace pc::zip
