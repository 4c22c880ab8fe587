#pragma once
// Names kept side by side in blocks that never move: a name copied in stays
// where it is, followed by a zero byte, until the arena is given back. A table
// of hundreds of thousands of names costs a few allocations instead of one
// each, and gives them back as quickly.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/large_allocation.h"

namespace pc {

class NameArena {
 public:
  std::string_view copy(std::string_view text) {
    size_t needed = text.size() + 1;
    if (needed > room_) grow(needed);
    char* at = next_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    next_ += needed;
    room_ -= needed;
    bytes_ += needed;
    return {at, text.size()};
  }
  // Takes the blocks of another arena: the names in them stay where they are.
  void adopt(NameArena&& other) {
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    bytes_ += other.bytes_;
    other = NameArena();
  }
  // The bytes copied in, zero bytes included.
  size_t bytes() const { return bytes_; }

 private:
  // Blocks double from 4 KiB to 4 MiB: a small directory stays small, and
  // the blocks of a large one are large allocations.
  static constexpr size_t kFirstBlock = 4 * 1024;
  static constexpr size_t kLargestBlock = large_allocation::kThreshold;

  struct Release {
    size_t size;
    void operator()(char* at) const noexcept { large_allocation::release(at, size); }
  };
  using Block = std::unique_ptr<char[], Release>;

  void grow(size_t needed) {
    nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
    size_t size = std::max(needed, nextBlock_);
    blocks_.push_back(Block(static_cast<char*>(large_allocation::allocate(size)), Release{size}));
    next_ = blocks_.back().get();
    room_ = size;
  }

  std::vector<Block> blocks_;
  char* next_ = nullptr;
  size_t room_ = 0;
  size_t bytes_ = 0;
  size_t nextBlock_ = kFirstBlock / 2;
};

}  // namespace pc
