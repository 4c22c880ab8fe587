#pragma once
// A file's entry data: deflated in chunks (deflate_pipeline.h) or stored,
// handed to the archive writer piece by piece in order, with its CRC. The
// decision between deflated and stored is made when the file is added, from
// the file's first chunks: exact for a file of up to kLookAheadChunks chunks;
// a longer one is deflated as soon as what its first chunks saved outweighs
// what the rest could cost, and stored when its first kLookAheadChunks chunks
// did not shrink. The chunks compressed while deciding are kept for the
// write; the rest is read and deflated while the archive is written, a few
// chunks per thread at a time.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/unique_fd.h"
#include "platform/zip/deflate_check.h"
#include "platform/zip/deflate_pipeline.h"
#include "platform/zip/zip_error.h"

namespace pc::zip {

constexpr uint64_t kLookAheadChunks = 8;

// Called with the bytes of the file done so far and its size.
using ProgressCallback = std::function<void(uint64_t done, uint64_t size)>;

struct Chunking {
  size_t chunkSize = kChunkSize;
  unsigned threads = 0;                   // 0: threadsToUse()
  DeflateReadAhead* readAhead = nullptr;  // where a small file may have been deflated already
};

// Where the entry's data goes, piece after piece.
using DataSink = std::function<Outcome(std::string_view piece)>;

class EntrySource {
 public:
  // `file` is the file to read, `info` its status: st_size bytes are taken from it.
  EntrySource(UniqueFd file, const struct stat& info, Chunking chunking);
  ~EntrySource();
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // Compresses the first chunks and decides the method.
  Outcome prepare(const ProgressCallback& progress);

  bool deflated() const { return deflated_; }
  uint64_t size() const { return size_; }
  // The entry's data size: known after prepare() for a file that was deflated
  // whole while deciding (or stored), else once it is written.
  uint64_t dataSize() const { return dataSize_; }

  // The chunks kept from prepare() and the workers still at work, let go to
  // save memory: they are made again when the data is written.
  uint64_t heldBytes() const { return heldBytes_; }
  void release();
  // Stops the workers of prepare(); the chunks they made so far are kept.
  void pause();

  // Gives the whole data to `sink` in order, from the start (again, when it
  // was given before), and its CRC-32 to `crc`. Deflated data that fails its
  // check against the file (deflate_check.h) fails the write (WriteFailed).
  Outcome writeTo(const DataSink& sink, uint32_t& crc, const ProgressCallback& progress);

 private:
  Outcome next(DeflatedChunk& chunk);

  UniqueFd file_;
  uint64_t size_;
  MadeAhead madeAhead_;
  Chunking chunking_;
  bool deflated_ = false;
  uint64_t dataSize_ = 0;

  std::vector<DeflatedChunk> held_;  // the first chunks, in order
  uint64_t heldBytes_ = 0;
  std::unique_ptr<DeflatePipeline> pipeline_;  // makes the chunks after held_
  uint64_t nextChunk_ = 0;                     // while writing: the index of the next chunk
  uint64_t inputDone_ = 0;
};

// The CRC-32 of the first `size` bytes of the file open at `fd`, read in
// large blocks.
Outcome fileCrc(int fd, uint64_t size, uint32_t& crc);

}  // namespace pc::zip
