#include "platform/zip/deflate_chunks.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "platform/host/descriptor_io.h"
#include "platform/zip/deflate_block_walk.h"

namespace pc::zip {

namespace {

constexpr size_t kStoredBlockMax = 65535;
constexpr size_t kStoredBlockHeader = 5;  // header bits padded to a byte, LEN, NLEN

// Smaller buffers come from the heap.
constexpr size_t kMappedFrom = 256 << 10;

// Writes `size` bytes as stored blocks; `last` sets the final bit of the last
// one. Returns the bytes written.
size_t writeStored(char* out, const char* data, size_t size, bool last) {
  char* at = out;
  do {
    size_t part = std::min(size, kStoredBlockMax);
    size -= part;
    const char header[kStoredBlockHeader] = {static_cast<char>(last && size == 0 ? 1 : 0), static_cast<char>(part),
                                             static_cast<char>(part >> 8), static_cast<char>(~part),
                                             static_cast<char>(~part >> 8)};
    std::memcpy(at, header, kStoredBlockHeader);
    std::memcpy(at + kStoredBlockHeader, data, part);
    at += kStoredBlockHeader + part;
    data += part;
  } while (size > 0);
  return static_cast<size_t>(at - out);
}

// Makes a complete raw deflate stream one that continues: the final bit of
// its last block is cleared, and an empty stored block brings it to a byte
// boundary. False when `stream` holds no complete stream of its `length`.
// `stream` has room for 5 bytes more than its `length`.
bool makeContinuable(char* stream, size_t& length) {
  std::optional<StreamShape> shape = walkDeflateStream(reinterpret_cast<const unsigned char*>(stream), length);
  if (!shape) return false;
  const uint64_t lastBlockStart = shape->lastBlockBit;
  stream[lastBlockStart / 8] = static_cast<char>(stream[lastBlockStart / 8] & ~(1u << (lastBlockStart % 8)));
  // The stored block's three header bits (all zero) go into the padding when
  // it has room for them, else into one more byte; either way the rest of
  // that byte is padding, and LEN 0 and NLEN FFFF follow.
  if (shape->paddingBits < 3) stream[length++] = 0;
  const char emptyStored[4] = {0, 0, static_cast<char>(0xFF), static_cast<char>(0xFF)};
  std::memcpy(stream + length, emptyStored, sizeof emptyStored);
  length += sizeof emptyStored;
  return true;
}

}  // namespace

ChunkBuffer::ChunkBuffer(size_t capacity) : capacity_(capacity) {
  if (capacity == 0) return;
  if (capacity >= kMappedFrom) {
    void* pages = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
    mapped_ = true;
  } else {
    data_ = new (std::nothrow) char[capacity];
  }
}

ChunkBuffer::~ChunkBuffer() { free(); }

ChunkBuffer::ChunkBuffer(ChunkBuffer&& other) noexcept
    : data_(other.data_), capacity_(other.capacity_), size_(other.size_), mapped_(other.mapped_) {
  other.data_ = nullptr;
  other.capacity_ = other.size_ = 0;
}

ChunkBuffer& ChunkBuffer::operator=(ChunkBuffer&& other) noexcept {
  if (this != &other) {
    free();
    data_ = other.data_;
    capacity_ = other.capacity_;
    size_ = other.size_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.capacity_ = other.size_ = 0;
  }
  return *this;
}

void ChunkBuffer::shrinkToSize(size_t spare) {
  if (!mapped_ || !data_) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  size_t kept = (std::max<size_t>(size_ + spare, 1) + page - 1) / page * page;
  if (kept >= capacity_) return;
  if (::munmap(data_ + kept, capacity_ - kept) == 0) capacity_ = kept;
}

void ChunkBuffer::free() {
  if (data_) {
    if (mapped_)
      ::munmap(data_, capacity_);
    else
      delete[] data_;
  }
  data_ = nullptr;
  capacity_ = size_ = 0;
}

Compressor makeCompressor() { return Compressor(libdeflate_alloc_compressor(kDeflateLevel)); }

uint64_t storedChunkSize(uint64_t size) {
  uint64_t blocks = size == 0 ? 1 : (size + kStoredBlockMax - 1) / kStoredBlockMax;
  return size + blocks * kStoredBlockHeader;
}

uint64_t worstChunkGrowth(uint64_t size, size_t chunkSize) {
  uint64_t full = size / chunkSize, rest = size % chunkSize;
  uint64_t growth = full * (storedChunkSize(chunkSize) - chunkSize);
  if (rest > 0 || full == 0) growth += storedChunkSize(rest) - rest;
  return growth;
}

int readAt(int fd, char* into, size_t length, uint64_t offset) {
  ssize_t read = pc::readAt(fd, into, length, offset);
  if (read < 0) return errno;
  return static_cast<size_t>(read) < length ? kFileEnded : 0;
}

uint32_t combineCrc(uint32_t first, uint32_t second, uint64_t secondSize) {
  return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondSize)));
}

bool deflateChunk(libdeflate_compressor* compressor, const char* data, size_t size, bool last, DeflatedChunk& out) {
  const size_t stored = storedChunkSize(size);
  out.bytes = ChunkBuffer(stored + kStreamEndRoom);
  if (!out.bytes.valid()) return false;
  out.inputSize = size;
  out.last = last;
  out.checked = false;
  out.crc = libdeflate_crc32(0, data, size);
  // Room for the stream and, but for the last chunk, its continuation; a
  // stream that does not fit is no smaller than stored blocks.
  const size_t room = last ? stored - 1 : stored - 6;
  char* buffer = out.bytes.data();
  size_t n = room == 0 ? 0 : libdeflate_deflate_compress(compressor, data, size, buffer, room);
  out.stored = n == 0;
  if (!out.stored && !last) out.stored = !makeContinuable(buffer, n);
  if (out.stored) n = writeStored(buffer, data, size, last);
  out.bytes.setSize(n);
  out.bytes.shrinkToSize(kStreamEndRoom);
  return true;
}

}  // namespace pc::zip
