#pragma once
// Writing to a host descriptor. Safe in a signal handler: no allocation, and
// only write(2) is called.
#include <string_view>

namespace pc {

// Writes every byte, going on after a signal interrupts the write; false when
// the descriptor takes no more (an error, or a write of nothing).
bool writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace pc
