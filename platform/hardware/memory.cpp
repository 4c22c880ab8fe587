#include "platform/hardware/memory.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/common/error_stop.h"

namespace pc {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
  if (!bytes_) throw std::bad_alloc();
}

uint16_t Memory::read16(uint16_t segment, uint16_t offset) const {
  return static_cast<uint16_t>(read8(segment, offset) | (read8(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void Memory::write16(uint16_t segment, uint16_t offset, uint16_t value) {
  write8(segment, offset, static_cast<uint8_t>(value & 0xFF));
  write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint32_t Memory::read32(uint16_t segment, uint16_t offset) const {
  return read16(segment, offset) | (static_cast<uint32_t>(read16(segment, static_cast<uint16_t>(offset + 2))) << 16);
}

void Memory::write32(uint16_t segment, uint16_t offset, uint32_t value) {
  write16(segment, offset, static_cast<uint16_t>(value & 0xFFFF));
  write16(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

std::string Memory::readBytes(uint16_t segment, uint16_t offset, size_t count) const {
  std::string out(count, '\0');
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(read8(segment, static_cast<uint16_t>(offset + i)));
  return out;
}

void Memory::writeBytes(uint16_t segment, uint16_t offset, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    write8(segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(bytes[i]));
}

namespace {
// True when `count` bytes from the offset lie in one piece of the address
// space: no wrap at the end of the segment, nor at the end of the memory.
bool contiguous(uint16_t segment, uint16_t offset, size_t count) {
  return offset + count <= 0x10000 && Memory::linear(segment, offset) + count <= Memory::kSize;
}
}  // namespace

void Memory::moveBytes(uint16_t segment, uint16_t from, uint16_t to, size_t count) {
  if (contiguous(segment, from, count) && contiguous(segment, to, count)) {
    std::memmove(&bytes_[linear(segment, to)], &bytes_[linear(segment, from)], count);
    return;
  }
  writeBytes(segment, to, readBytes(segment, from, count));
}

void Memory::fillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value) {
  for (size_t i = 0; i < count; ++i) write16(segment, static_cast<uint16_t>(offset + 2 * i), value);
}

std::string Memory::readAsciiz(uint16_t segment, uint16_t offset, size_t limit) const {
  std::string out;
  for (size_t i = 0; i < limit; ++i) {
    uint8_t byte = read8(segment, static_cast<uint16_t>(offset + i));
    if (byte == 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

uint16_t DataSegment::allocate(size_t size) {
  uint32_t start = (top_ + 1) & ~1u;
  if (size > 0x10000 || start + size > 0x10000) lxorb::errorStop(lxorb::StopKind::OutOfMemory, "data segment");
  blocks_.push_back({start, top_});
  top_ = static_cast<uint32_t>(start + size);
  return static_cast<uint16_t>(start);
}

void DataSegment::release(uint16_t offset) {
  // Placements are scoped, so they go in the reverse order of their making;
  // any other order would hand out memory that is still in use.
  if (blocks_.empty() || blocks_.back().start != offset)
    throw std::logic_error("data segment blocks released out of order");
  top_ = blocks_.back().previousTop;
  blocks_.pop_back();
}

}  // namespace pc
