#include "platform/zip/deflate_chunks.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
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

// Mappings given back are kept for the next buffer of their size, their
// pages returned to the system: making or removing a mapping holds every
// other thread's page faults back, so a mapping for each chunk made all the
// workers wait on one another; returning the pages does not.
class KeptMappings {
 public:
  static KeptMappings& instance() {
    static KeptMappings* kept = new KeptMappings;  // never destroyed: buffers may outlive static objects
    return *kept;
  }

  // A mapping of `capacity` bytes kept before, or null.
  char* take(size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count_; ++i) {
      if (kept_[i].capacity != capacity) continue;
      char* pages = kept_[i].pages;
      kept_[i] = kept_[--count_];
      return pages;
    }
    return nullptr;
  }

  // Keeps a mapping whose first `used` bytes were written, with at most its
  // first kResidentKept bytes' pages (those most buffers need again); false
  // when there is no room left.
  bool keep(char* pages, size_t capacity, size_t used) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count_ == kMostKept) return false;
    }
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t resident = std::min((std::max(used, kResidentKept) + page - 1) / page * page, capacity);
    if (resident > kResidentKept && ::madvise(pages + kResidentKept, resident - kResidentKept, MADV_DONTNEED) != 0)
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == kMostKept) return false;
    kept_[count_++] = {pages, capacity};
    return true;
  }

 private:
  // Enough for the chunks and inputs of the workers of a file, and what they
  // may keep of their pages: a deflated chunk is mostly shorter.
  static constexpr size_t kMostKept = 64;
  static constexpr size_t kResidentKept = 256 << 10;
  struct Mapping {
    char* pages;
    size_t capacity;
  };
  std::mutex mutex_;
  std::array<Mapping, kMostKept> kept_{};
  size_t count_ = 0;
};

}  // namespace

ChunkBuffer::ChunkBuffer(size_t capacity) : capacity_(capacity), written_(capacity) {
  if (capacity == 0) return;
  if (capacity >= kMappedFrom) {
    mapped_ = true;
    data_ = KeptMappings::instance().take(capacity);
    if (data_) return;
    void* pages = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
  } else {
    data_ = new (std::nothrow) char[capacity];
  }
}

ChunkBuffer::~ChunkBuffer() { free(); }

ChunkBuffer::ChunkBuffer(ChunkBuffer&& other) noexcept
    : data_(other.data_),
      capacity_(other.capacity_),
      size_(other.size_),
      written_(other.written_),
      mapped_(other.mapped_) {
  other.data_ = nullptr;
  other.capacity_ = other.size_ = other.written_ = 0;
}

ChunkBuffer& ChunkBuffer::operator=(ChunkBuffer&& other) noexcept {
  if (this != &other) {
    free();
    data_ = other.data_;
    capacity_ = other.capacity_;
    size_ = other.size_;
    written_ = other.written_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.capacity_ = other.size_ = other.written_ = 0;
  }
  return *this;
}

void ChunkBuffer::free() {
  if (data_) {
    if (!mapped_)
      delete[] data_;
    else if (!KeptMappings::instance().keep(data_, capacity_, written_))
      ::munmap(data_, capacity_);
  }
  data_ = nullptr;
  capacity_ = size_ = written_ = 0;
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

int readChunkInput(int fd, char* into, size_t length, uint64_t offset) {
  ssize_t read = pc::readAt(fd, into, length, offset);
  if (read < 0) return errno;
  return static_cast<size_t>(read) < length ? kFileEnded : 0;
}

uint32_t combineCrc(uint32_t first, uint32_t second, uint64_t secondSize) {
  // The first part's CRC is carried past the second's bytes, and 0 stays 0:
  // a file's first chunk, joined to nothing, keeps its own CRC without the work.
  if (first == 0) return second;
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
  return true;
}

}  // namespace pc::zip
