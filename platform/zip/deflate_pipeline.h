#pragma once
// A file's chunks read and deflated on worker threads and handed out in
// order (see deflate_chunks.h), with no more than a few chunks per worker in
// memory at once, whatever the file's size.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zip/deflate_chunks.h"
#include "platform/zip/deflate_read_ahead.h"

namespace pc::zip {

// Where the one chunk of a small file may have been made ahead: the file's
// device and inode for the read-ahead to find it by.
struct MadeAhead {
  DeflateReadAhead* readAhead = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
};

class DeflatePipeline {
 public:
  // Chunks `firstChunk` onwards of the `size` bytes of the regular file open
  // at `fd` (read with pread: the file offset is not used), on up to
  // `threads` threads. Fewer start when memory is short; with one, the
  // chunks are deflated by the thread that asks for them. The chunk of a file
  // of one chunk is taken from `madeAhead` when it was made there from the
  // bytes read now.
  DeflatePipeline(int fd, uint64_t size, uint64_t firstChunk, unsigned threads, size_t chunkSize = kChunkSize,
                  MadeAhead madeAhead = {});
  ~DeflatePipeline();  // stops the workers; chunks not handed out are dropped
  DeflatePipeline(const DeflatePipeline&) = delete;
  DeflatePipeline& operator=(const DeflatePipeline&) = delete;

  // The next chunk into `out`: false after the last one, or on a failure
  // (failure() says which).
  bool next(DeflatedChunk& out);

  // Empty unless reading or deflating failed; outOfMemory() tells a lack of memory.
  const std::string& failure() const { return failure_; }
  bool outOfMemory() const { return outOfMemory_; }

  unsigned workers() const { return static_cast<unsigned>(workers_.size()); }
  uint64_t chunkCount() const { return chunkCount_; }

 private:
  struct Worker;
  // Made by a worker, which allocates nothing but the chunk's buffer.
  struct Result {
    DeflatedChunk chunk;
    int readError = 0;    // errno of a failed read
    bool shrank = false;  // the file ended before its size
    bool outOfMemory = false;
  };

  static void* run(void* worker);
  void work(Worker& worker);
  // Reads, deflates and checks chunk `index` with the given resources into
  // `result`; `input` holds a chunk.
  void produce(uint64_t index, libdeflate_compressor* compressor, libdeflate_decompressor* decompressor, char* input,
               Result& result) const;

  int fd_;
  uint64_t size_;
  size_t chunkSize_;
  MadeAhead madeAhead_;
  uint64_t chunkCount_;
  uint64_t nextToGive_;
  uint64_t nextToClaim_;
  uint64_t window_ = 0;  // chunks claimed but not yet handed out, at most

  std::mutex mutex_;
  std::condition_variable claimable_;  // for the workers: a chunk may be claimed
  std::condition_variable chunkDone_;  // for the reader: the chunk it waits for is done
  unsigned idleWorkers_ = 0;           // waiting on claimable_
  bool readerWaiting_ = false;         // on chunkDone_
  // The chunks done and not yet handed out, chunk i in slot i % window_,
  // made before the workers start so that handing a chunk over needs no memory.
  std::vector<Result> slots_;
  std::vector<bool> filled_;
  bool stopping_ = false;
  std::vector<Worker*> workers_;

  // With no worker, the asking thread reads into ownInput_ and deflates with
  // a compressor it keeps.
  ChunkBuffer ownInput_;

  std::string failure_;
  bool outOfMemory_ = false;
};

}  // namespace pc::zip
