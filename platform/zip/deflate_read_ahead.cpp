#include "platform/zip/deflate_read_ahead.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/host/worker_thread.h"
#include "platform/zip/deflate_check.h"
#include "platform/zip/zip_update.h"

namespace pc::zip {

namespace {

// What a file being deflated ahead may hold: its bytes and its stream.
uint64_t reserveFor(uint64_t size) { return size + storedChunkSize(size); }

}  // namespace

DeflateReadAhead::DeflateReadAhead(unsigned threads)
    : workerCount_(threads >= 2 ? std::min(threads - 1, kMostWorkers) : 0) {}

DeflateReadAhead::~DeflateReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workToDo_.notify_all();
  for (pthread_t worker : workers_) ::pthread_join(worker, nullptr);
}

void DeflateReadAhead::expect(const SharedFd& directory, const std::string& hostName, const struct stat& status) {
  if (workerCount_ == 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
      static_cast<uint64_t>(status.st_size) > kLargestFile)
    return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (expected_.size() >= kMostExpected) return;
    const Key key{status.st_dev, status.st_ino};
    if (auto known = indexOf_.find(key); known != indexOf_.end() && known->second >= firstIndex_) return;
    try {
      Expected& file = expected_.emplace_back();
      file.directory = directory;
      file.hostName = hostName;
      file.device = status.st_dev;
      file.inode = status.st_ino;
      file.size = static_cast<uint64_t>(status.st_size);
      indexOf_[key] = firstIndex_ + expected_.size() - 1;
    } catch (const std::bad_alloc&) {
      return;  // nothing is done ahead for it: the archiver deflates it itself
    }
    wake = workersWanted();
  }
  if (wake) workToDo_.notify_one();
}

void DeflateReadAhead::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  try {
    workers_.reserve(workerCount_);
  } catch (const std::bad_alloc&) {
    return;  // short of memory: the archiver deflates every file itself
  }
  for (unsigned i = 0; i < workerCount_; ++i) {
    pthread_t worker;
    if (!startWorkerThread(worker, run, this)) break;
    workers_.push_back(worker);
  }
  if (workersWanted()) workToDo_.notify_one();
}

void* DeflateReadAhead::run(void* self) {
  static_cast<DeflateReadAhead*>(self)->work();
  return nullptr;
}

bool DeflateReadAhead::claimable() const {
  const uint64_t end = firstIndex_ + std::min(expected_.size(), kMostAhead);
  for (uint64_t i = firstIndex_; i < end; ++i) {
    const Expected& file = at(i);
    if (file.state == State::Waiting) return heldBytes_ == 0 || heldBytes_ + reserveFor(file.size) <= kHeldBudget;
  }
  return false;
}

bool DeflateReadAhead::workersWanted() const {
  if (workers_.empty() || sleeping_ < workers_.size() || !claimable()) return false;
  size_t ahead = 0;
  const uint64_t end = firstIndex_ + std::min(expected_.size(), kMostAhead);
  for (uint64_t i = firstIndex_; i < end; ++i) ahead += at(i).state == State::Working || at(i).state == State::Done;
  return ahead < kMostAhead / 2;
}

bool DeflateReadAhead::claim(uint64_t& index) {
  // In order: a file that does not fit waits for memory to come back.
  if (!claimable()) return false;
  for (uint64_t i = firstIndex_;; ++i) {
    Expected& file = at(i);
    if (file.state != State::Waiting) continue;
    heldBytes_ += reserveFor(file.size);
    file.state = State::Working;
    index = i;
    return true;
  }
}

void DeflateReadAhead::work() {
  Compressor compressor = makeCompressor();
  Decompressor decompressor = makeDecompressor();
  ChunkBuffer scratch;                       // where a chunk is inflated again, as large as the largest file made yet
  if (!compressor || !decompressor) return;  // short of memory: the other workers, or the archiver, do it
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    uint64_t index = 0;
    while (!stopping_ && !claim(index)) {
      ++sleeping_;
      workToDo_.wait(lock);
      --sleeping_;
    }
    if (stopping_) return;
    const bool more = sleeping_ > 0 && claimable();
    Expected job;
    job.directory = at(index).directory;
    job.hostName = at(index).hostName;
    job.device = at(index).device;
    job.inode = at(index).inode;
    job.size = at(index).size;
    // Every wake is made with the lock free: the thread woken takes it at
    // once, and a waker descheduled while holding it would stop the archiver.
    lock.unlock();
    if (more) workToDo_.notify_one();  // more for another worker
    bool made = make(job, compressor.get(), decompressor.get(), scratch);
    lock.lock();
    // The archiver may have gone past the file meanwhile.
    if (index < firstIndex_) {
      heldBytes_ -= reserveFor(job.size);
    } else if (Expected& file = at(index); made) {
      file.input = std::move(job.input);
      file.chunk = std::move(job.chunk);
      file.state = State::Done;
    } else {
      file.state = State::Gone;
      heldBytes_ -= reserveFor(job.size);
    }
    if (waiting_) {
      lock.unlock();
      fileDone_.notify_one();
      lock.lock();
    }
  }
}

bool DeflateReadAhead::make(Expected& file, libdeflate_compressor* compressor, libdeflate_decompressor* decompressor,
                            ChunkBuffer& scratch) {
  UniqueFd opened;
  struct stat status {};
  if (!openRegularFile(file.directory.get(), file.hostName, opened, status).ok()) return false;
  // Another file under the name now, or one that grew past what was reported:
  // the archiver will not ask for these bytes.
  if (status.st_dev != file.device || status.st_ino != file.inode || static_cast<uint64_t>(status.st_size) != file.size)
    return false;
  file.input = ChunkBuffer(static_cast<size_t>(file.size));
  if (!file.input.valid() || readChunkInput(opened.get(), file.input.data(), file.input.capacity(), 0) != 0)
    return false;
  file.input.setSize(file.input.capacity());
  if (scratch.capacity() < file.size) scratch = ChunkBuffer(static_cast<size_t>(file.size));
  if (!scratch.valid() || !deflateChunk(compressor, file.input.data(), file.input.size(), true, file.chunk)) {
    scratch = ChunkBuffer();
    return false;
  }
  if (chunkSeam) chunkSeam(file.chunk, ChunkStage::Deflated);
  // One that fails is handed over unchecked, for the writer's check to refuse.
  checkChunk(decompressor, file.chunk, scratch.data());
  return true;
}

bool DeflateReadAhead::take(dev_t device, ino_t inode, const char* data, size_t size, DeflatedChunk& out) {
  // The bytes are compared, and what is given up freed, with no lock held:
  // the workers take it between their files.
  ChunkBuffer input;
  DeflatedChunk chunk;
  std::vector<Expected> dropped;
  bool done = false, wake = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    auto known = indexOf_.find(Key{device, inode});
    if (known == indexOf_.end() || known->second < firstIndex_) return false;
    const uint64_t index = known->second;
    if (at(index).state == State::Waiting) at(index).state = State::Gone;  // the archiver deflates it itself
    if (at(index).state == State::Working) {
      waiting_ = true;
      fileDone_.wait(lock, [&] { return at(index).state != State::Working; });
      waiting_ = false;
    }
    Expected& file = at(index);
    if (file.state == State::Done) {
      done = true;
      input = std::move(file.input);
      chunk = std::move(file.chunk);
    }
    dropped = dropBefore(index + 1);
    wake = workersWanted();
  }
  if (wake) workToDo_.notify_one();
  const bool same = done && input.size() == size && std::memcmp(input.data(), data, size) == 0;
  if (same) {
    out = std::move(chunk);
    handedOver_.fetch_add(1, std::memory_order_relaxed);
  }
  return same;
}

std::vector<DeflateReadAhead::Expected> DeflateReadAhead::dropBefore(uint64_t index) {
  std::vector<Expected> dropped;
  while (firstIndex_ < index && !expected_.empty()) {
    Expected& file = expected_.front();
    // A file being made keeps its reservation until its worker is done.
    if (file.state == State::Done) heldBytes_ -= reserveFor(file.size);
    if (auto known = indexOf_.find(Key{file.device, file.inode});
        known != indexOf_.end() && known->second == firstIndex_)
      indexOf_.erase(known);
    try {
      dropped.push_back(std::move(file));
    } catch (const std::bad_alloc&) {
      // short of memory: freed here, then
    }
    expected_.pop_front();
    ++firstIndex_;
  }
  return dropped;
}

void DeflateReadAhead::waitForWorkers() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (workers_.empty()) return;
  auto working = [this] {
    for (const Expected& file : expected_)
      if (file.state == State::Working) return true;
    return false;
  };
  waiting_ = true;
  fileDone_.wait(lock, [&] { return !claimable() && !working(); });
  waiting_ = false;
}

uint64_t DeflateReadAhead::handedOver() const { return handedOver_.load(std::memory_order_relaxed); }

}  // namespace pc::zip
