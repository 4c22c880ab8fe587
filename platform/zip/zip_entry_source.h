#pragma once
// A file's entry data for libzip: deflated in chunks (deflate_pipeline.h) or
// stored, handed to libzip finished, with its method, sizes and CRC, so that
// libzip writes it as it is. The decision between deflated and stored is made
// when the file is added, from the file's first chunks: exact for a file of
// up to kLookAheadChunks chunks; a longer one is deflated as soon as what its
// first chunks saved outweighs what the rest could cost, and stored when its
// first kLookAheadChunks chunks did not shrink. The chunks compressed while
// deciding are kept for the write; the rest is read and deflated while libzip
// writes, a few chunks per thread at a time.
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/unique_fd.h"
#include "platform/zip/deflate_check.h"
#include "platform/zip/deflate_pipeline.h"

namespace pc::zip {

constexpr uint64_t kLookAheadChunks = 8;

// Called with the bytes of the file done so far and its size.
using ProgressCallback = std::function<void(uint64_t done, uint64_t size)>;

struct Chunking {
  size_t chunkSize = kChunkSize;
  unsigned threads = 0;                   // 0: threadsToUse()
  DeflateReadAhead* readAhead = nullptr;  // where a small file may have been deflated already
};

class EntrySource {
 public:
  // `file` is the file to read, `info` its status: st_size bytes are taken from it.
  EntrySource(UniqueFd file, const struct stat& info, Chunking chunking);
  ~EntrySource();
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // Compresses the first chunks and decides the method; false with `failure`
  // set when the file cannot be read or memory runs out.
  bool prepare(const ProgressCallback& progress);

  bool deflated() const { return deflated_; }
  uint64_t size() const { return size_; }
  // The entry's data size: known after prepare() for a file that was deflated
  // whole while deciding, else after libzip has read it all.
  uint64_t dataSize() const { return dataSize_; }
  const std::string& failure() const { return failure_; }
  bool outOfMemory() const { return outOfMemory_; }
  // The deflated data written failed its check against the file (deflate_check.h).
  bool checkFailed() const { return checkFailed_; }

  // The chunks kept from prepare() and the workers still at work, let go to
  // save memory: they are made again when libzip reads the data.
  uint64_t heldBytes() const { return heldBytes_; }
  void release();
  // Stops the workers of prepare(); the chunks they made so far are kept.
  void pause();

  // A libzip source over this object, which must outlive it.
  zip_source_t* makeSource(zip_error_t* error);
  void setProgress(ProgressCallback progress) { progress_ = std::move(progress); }

 private:
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t read(char* data, uint64_t length);
  bool fillNext();
  bool fail(const std::string& why, bool outOfMemory);

  UniqueFd file_;
  uint64_t size_;
  time_t mtime_;
  MadeAhead madeAhead_;
  Chunking chunking_;
  bool deflated_ = false;
  bool whole_ = false;  // every chunk was deflated while deciding
  uint64_t dataSize_ = 0;

  std::vector<DeflatedChunk> held_;  // the first chunks, in order
  uint64_t heldBytes_ = 0;
  std::unique_ptr<DeflatePipeline> pipeline_;  // makes the chunks after held_

  // Reading by libzip.
  uint64_t nextChunk_ = 0;  // index of the chunk after `current_`
  DeflatedChunk current_;
  size_t position_ = 0;  // in current_.bytes
  uint64_t inputDone_ = 0;
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
  ProgressCallback progress_;

  JoinedStreamCheck check_;  // of the deflated data as libzip reads it
  std::string failure_;
  bool outOfMemory_ = false;
  bool checkFailed_ = false;
  zip_error_t error_;
};

}  // namespace pc::zip
