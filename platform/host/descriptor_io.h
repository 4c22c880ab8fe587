#pragma once
// Reading and writing host descriptors whole, going on after signals and
// short transfers. Safe in a signal handler: no allocation, and only
// read(2), pread(2) and write(2) are called.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

// Writes every byte, going on after a signal interrupts the write; false when
// the descriptor takes no more (an error, or a write of nothing).
bool writeAll(int fd, std::string_view bytes) noexcept;

// Reads `length` bytes at `offset` (the file offset is not used or moved),
// fewer only where the file ends; goes on after EINTR and short reads. The
// bytes read, or -1 with errno set.
ssize_t readAt(int fd, void* data, size_t length, uint64_t offset) noexcept;

}  // namespace pc
