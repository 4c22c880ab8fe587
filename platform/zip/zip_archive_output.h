#pragma once
// The bytes of an archive being written, in order, to a file: small pieces
// gathered into large writes, a kept run of the old archive copied from file
// to file (copy_file_range, which may share the blocks, or 1 MiB blocks where
// the file systems cannot), and a header written again in place once its
// values are known.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/zip/zip_error.h"

namespace pc::zip {

class ArchiveOutput {
 public:
  explicit ArchiveOutput(int fd) : fd_(fd) {}

  uint64_t position() const { return position_; }

  Outcome append(std::string_view bytes);
  // Copies `length` bytes of the file open at `from`, starting at `offset`.
  Outcome copy(int from, uint64_t offset, uint64_t length);
  // Writes `bytes` again at `offset`, before the position.
  Outcome rewrite(uint64_t offset, std::string_view bytes);
  // Writes out what is gathered.
  Outcome flush();

 private:
  Outcome writeAt(const char* data, size_t length, uint64_t offset);
  Outcome copyBytes(int from, uint64_t offset, uint64_t length);

  static constexpr size_t kGather = 1 << 20;
  static constexpr size_t kCopyPiece = 64 << 20;
  int fd_;
  uint64_t position_ = 0;
  uint64_t gatheredAt_ = 0;  // where the gathered bytes go
  std::vector<char> gathered_;
};

}  // namespace pc::zip
