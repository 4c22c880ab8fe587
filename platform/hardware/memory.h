#pragma once
// The 1 MiB real-mode address space of the virtual PC, addressed segment:offset.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/memory_layout.h"

namespace pc {

class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;

  Memory();

  static uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (kSize - 1);
  }

  uint8_t read8(uint16_t segment, uint16_t offset) const { return bytes_[linear(segment, offset)]; }
  void write8(uint16_t segment, uint16_t offset, uint8_t value) { bytes_[linear(segment, offset)] = value; }
  uint16_t read16(uint16_t segment, uint16_t offset) const;
  void write16(uint16_t segment, uint16_t offset, uint16_t value);
  uint32_t read32(uint16_t segment, uint16_t offset) const;
  void write32(uint16_t segment, uint16_t offset, uint32_t value);

  // Byte blocks; addresses wrap at the end of a segment as on the 8086.
  std::string readBytes(uint16_t segment, uint16_t offset, size_t count) const;
  void writeBytes(uint16_t segment, uint16_t offset, std::string_view bytes);
  // Moves `count` bytes within a segment, as if through a buffer (the two
  // ranges may overlap); and fills `count` words with one value.
  void moveBytes(uint16_t segment, uint16_t from, uint16_t to, size_t count);
  void fillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value);
  // Bytes up to (not including) the first 0, at most `limit` of them.
  std::string readAsciiz(uint16_t segment, uint16_t offset, size_t limit) const;

  // Called after any write into the text video memory (for the screen backends).
  uint64_t videoGeneration() const { return videoGeneration_; }
  void noteVideoWrite() { ++videoGeneration_; }

 private:
  // Zeroed pages from the system, taken only as they are written: most of the
  // address space is never touched, and a run starts sooner.
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> bytes_;
  uint64_t videoGeneration_ = 0;
};

// Bump allocator of the program's data segment: placements for one call are
// taken and given back in last-in, first-out order.
class DataSegment {
 public:
  uint16_t segment() const { return layout::kDataSegment; }
  // Offset of a block of `size` bytes; throws the out-of-memory error stop when full.
  uint16_t allocate(size_t size);
  // Gives back the innermost block; any other offset is a logic_error.
  void release(uint16_t offset);

 private:
  struct Block {
    uint32_t start;
    uint32_t previousTop;  // the top before the block was taken
  };
  std::vector<Block> blocks_;  // innermost last
  uint32_t top_ = 0x0100;      // the first 256 bytes stay free (a null guard)
};

}  // namespace pc
