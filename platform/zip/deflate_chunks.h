#pragma once
// One deflate stream made of independently compressed chunks, so that the
// chunks of a file can be compressed on several cores and written in order.
// Every chunk but the last ends on a byte boundary with no final block: a
// deflated chunk is libdeflate's stream with the final bit of its last block
// cleared, followed by an empty stored block; a chunk that deflate does not
// shrink is put in stored blocks. The last chunk ends the stream.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc::zip {

// The deflate level of every entry.
constexpr int kDeflateLevel = 6;

// The input of one chunk (the last chunk of a file may be shorter): small
// enough that the workers of a run fit in 32 MiB and finish a file close
// together, large enough that the chunks' boundaries cost next to nothing
// (0.15 % more bytes than chunks of 1 MiB on large binaries).
constexpr size_t kChunkSize = 512 << 10;

// A buffer of bytes; a large one is taken from the system as pages, so that
// it holds memory only as far as it is written. Freed, it keeps its mapping
// and its first 256 KiB of pages for the next large buffer of its size, and
// gives the rest back (see KeptMappings).
class ChunkBuffer {
 public:
  ChunkBuffer() = default;
  explicit ChunkBuffer(size_t capacity);  // check valid(): false when memory ran out
  ~ChunkBuffer();
  ChunkBuffer(ChunkBuffer&& other) noexcept;
  ChunkBuffer& operator=(ChunkBuffer&& other) noexcept;
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;

  bool valid() const { return data_ != nullptr || capacity_ == 0; }
  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // At most capacity(). The buffer's pages are taken to be written up to
  // the size last set (all of them before a size is set).
  void setSize(size_t size) { size_ = written_ = size; }

 private:
  void free();

  char* data_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
  size_t written_ = 0;  // see setSize()
  bool mapped_ = false;
};

// One chunk's part of the stream. Its buffer has room for kStreamEndRoom
// bytes past them.
struct DeflatedChunk {
  ChunkBuffer bytes;
  uint64_t index = 0;  // its place in the file, in chunks
  uint64_t inputSize = 0;
  uint32_t crc = 0;     // CRC-32 of the chunk's input
  bool stored = false;  // in stored blocks: deflate did not make it smaller
  bool last = false;    // it ends the stream
  // Set by checkChunk (deflate_check.h) when it inflated to its input, with
  // the CRC-32 of its bytes then.
  bool checked = false;
  uint32_t streamCrc = 0;
};

// What a chunk's buffer holds beyond its bytes: an empty final stored block.
constexpr size_t kStreamEndRoom = 5;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// A level-6 compressor; null when there is no memory for one.
Compressor makeCompressor();

// Compresses one chunk; `last` ends the stream with it. `out` gets the
// chunk's part of the stream in a buffer of storedChunkSize(size) bytes.
// False when memory ran out.
bool deflateChunk(libdeflate_compressor* compressor, const char* data, size_t size, bool last, DeflatedChunk& out);

// The bytes a chunk of `size` takes in stored blocks.
uint64_t storedChunkSize(uint64_t size);

// The most that chunks holding `size` bytes of input can take beyond their
// input: the cost of the stored blocks and the chunk ends.
uint64_t worstChunkGrowth(uint64_t size, size_t chunkSize = kChunkSize);

// Reads `length` bytes of a chunk's input at `offset` (with pc::readAt): 0, the errno
// of a failed read, or kFileEnded when the file ends first.
constexpr int kFileEnded = -1;
int readChunkInput(int fd, char* into, size_t length, uint64_t offset);

// CRC-32 of two pieces in a row from the CRC of each.
uint32_t combineCrc(uint32_t first, uint32_t second, uint64_t secondSize);

}  // namespace pc::zip
