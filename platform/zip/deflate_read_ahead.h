#pragma once
// Small files deflated ahead of the archiver, on worker threads. PKZIP takes
// one file at a time, and a small file costs it more in system calls than in
// deflating; so the regular files a directory search reports are read and
// deflated in the order reported, a few ahead of the file being archived,
// while the archiver writes the one before. A chunk made ahead is handed over
// only for the same file (device and inode) and only when the bytes the
// archiver read itself are exactly those deflated: an archive always holds
// the file as the archiver saw it, whatever changed it meanwhile.
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/shared_fd.h"
#include "platform/zip/deflate_chunks.h"

namespace pc::zip {

class DeflateReadAhead {
 public:
  // Files of more than one chunk are left to the archiver's own workers.
  static constexpr uint64_t kLargestFile = kChunkSize;
  // Reports kept at most (the largest file table a run takes is 32,767 rows).
  static constexpr size_t kMostExpected = 32768;
  // Files worked on or done ahead of the archiver, at most, and the bytes
  // they may hold (the file as read and its deflated form).
  static constexpr size_t kMostAhead = 64;
  static constexpr uint64_t kHeldBudget = 6ull << 20;
  static constexpr unsigned kMostWorkers = 8;

  // `threads` as threadsToUse() gives it: with one, nothing is done ahead.
  explicit DeflateReadAhead(unsigned threads);
  ~DeflateReadAhead();  // stops the workers
  DeflateReadAhead(const DeflateReadAhead&) = delete;
  DeflateReadAhead& operator=(const DeflateReadAhead&) = delete;

  // A regular file `hostName` in `directory` that a search has reported,
  // with its status then. Only noted until start().
  void expect(const SharedFd& directory, const std::string& hostName, const struct stat& status);
  // Starts the workers (once; the archiver calls it when it runs).
  void start();

  // The one chunk of the file of `device` and `inode`, made from exactly the
  // `size` bytes at `data`, into `out`; false when none was made ahead. Waits
  // for a file being deflated now. Files reported before this one are given up.
  bool take(dev_t device, ino_t inode, const char* data, size_t size, DeflatedChunk& out);

  // For the tests: waits until the workers have made every file they may
  // take now, and tells how many files take() has handed over.
  void waitForWorkers();
  uint64_t handedOver() const;

 private:
  enum class State { Waiting, Working, Done, Gone };
  struct Expected {
    SharedFd directory;
    std::string hostName;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
    State state = State::Waiting;
    ChunkBuffer input;  // the bytes the worker read, when Done
    DeflatedChunk chunk;
  };
  using Key = std::pair<dev_t, ino_t>;

  static void* run(void* self);
  void work();
  // The next file a worker may take, under the lock: marked Working and its
  // memory reserved. False when none.
  bool claim(uint64_t& index);
  // Whether claim() would find a file now.
  bool claimable() const;
  // Whether to wake a worker: waking one costs the waker more than a small
  // file costs to archive, so the workers are woken only when all sleep and
  // what is done ahead runs low; an awake worker wakes the next.
  bool workersWanted() const;
  // Reads, deflates and checks a file, with no lock held, inflating it again
  // into `scratch` (made larger when it must); false when it cannot be.
  static bool make(Expected& file, libdeflate_compressor* compressor, libdeflate_decompressor* decompressor,
                   ChunkBuffer& scratch);
  Expected& at(uint64_t index) { return expected_[index - firstIndex_]; }
  const Expected& at(uint64_t index) const { return expected_[index - firstIndex_]; }
  // Gives up the files before `index`, handing them back to be freed.
  std::vector<Expected> dropBefore(uint64_t index);

  unsigned workerCount_;
  std::vector<pthread_t> workers_;
  bool started_ = false;

  mutable std::mutex mutex_;
  std::condition_variable workToDo_;  // for the workers
  std::condition_variable fileDone_;  // for a thread waiting for a worker to finish a file
  bool stopping_ = false;
  bool waiting_ = false;
  size_t sleeping_ = 0;            // workers waiting for work
  std::deque<Expected> expected_;  // in the order reported
  uint64_t firstIndex_ = 0;        // the index of expected_.front()
  std::map<Key, uint64_t> indexOf_;
  uint64_t heldBytes_ = 0;  // by files Working or Done
  std::atomic<uint64_t> handedOver_{0};
};

}  // namespace pc::zip
