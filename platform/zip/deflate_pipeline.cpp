#include "platform/zip/deflate_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/host/worker_thread.h"
#include "platform/zip/deflate_check.h"

namespace pc::zip {

namespace {

// Chunks that may be claimed beyond those handed out, beside one for each
// worker: a worker held back (descheduled, or on a chunk slow to make) holds
// the others up only once they have made this many more. Eight spare chunks
// of 512 KiB took 4 to 7 % off the large set's time (on a machine under a
// load of 6 to 8) for 2 to 4 MiB more at the peak.
constexpr uint64_t kSpareChunks = 8;
// What the workers of one file may take: their input, the chunk they make
// and their compressor (about 650 KiB at level 6; the decompressor that
// checks their chunks is far smaller), so that a run of one large file stays
// within 32 MiB however many processors there are (16 workers at most), and
// one with the read-ahead of small files beside them under 64 MiB.
constexpr uint64_t kWorkersMemory = 28ull << 20;
constexpr uint64_t kCompressorMemory = 700ull << 10;
uint64_t workerMemory(size_t chunkSize) { return 2 * static_cast<uint64_t>(chunkSize) + kCompressorMemory; }

}  // namespace

// A worker's input buffer (the scratch of the check once the chunk is
// made), its compressor and its decompressor.
struct DeflatePipeline::Worker {
  DeflatePipeline* pipeline = nullptr;
  pthread_t thread{};
  Compressor compressor;
  Decompressor decompressor;
  ChunkBuffer input;
};

namespace {

// The compressor and decompressor of the thread that asks for chunks when no
// worker runs, kept from file to file.
libdeflate_compressor* ownCompressor() {
  thread_local Compressor kept = makeCompressor();
  if (!kept) kept = makeCompressor();
  return kept.get();
}
libdeflate_decompressor* ownDecompressor() {
  thread_local Decompressor kept = makeDecompressor();
  if (!kept) kept = makeDecompressor();
  return kept.get();
}

}  // namespace

DeflatePipeline::DeflatePipeline(int fd, uint64_t size, uint64_t firstChunk, unsigned threads, size_t chunkSize,
                                 MadeAhead madeAhead)
    : fd_(fd),
      size_(size),
      chunkSize_(chunkSize),
      madeAhead_(madeAhead),
      chunkCount_(size == 0 ? 1 : (size + chunkSize - 1) / chunkSize),
      nextToGive_(firstChunk),
      nextToClaim_(firstChunk) {
  uint64_t left = chunkCount_ > firstChunk ? chunkCount_ - firstChunk : 0;
  uint64_t wanted = std::min<uint64_t>({threads, left, kWorkersMemory / workerMemory(chunkSize)});
  if (wanted < 2) return;
  // Each worker gets its resources before it starts; when memory or threads
  // run short, the ones that started do the work.
  try {
    slots_.resize(wanted + kSpareChunks);
    filled_.resize(wanted + kSpareChunks);
    workers_.reserve(wanted);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (uint64_t i = 0; i < wanted; ++i) {
    Worker* worker = new (std::nothrow) Worker;
    if (!worker) break;
    worker->pipeline = this;
    worker->compressor = makeCompressor();
    worker->decompressor = makeDecompressor();
    worker->input = ChunkBuffer(chunkSize_);
    if (!worker->compressor || !worker->decompressor || !worker->input.valid() ||
        !startWorkerThread(worker->thread, run, worker)) {
      delete worker;
      break;
    }
    workers_.push_back(worker);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = workers_.empty() ? 0 : slots_.size();
  claimable_.notify_all();
}

DeflatePipeline::~DeflatePipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  claimable_.notify_all();
  for (Worker* worker : workers_) {
    ::pthread_join(worker->thread, nullptr);
    delete worker;
  }
}

void* DeflatePipeline::run(void* worker) {
  auto* w = static_cast<Worker*>(worker);
  w->pipeline->work(*w);
  return nullptr;
}

// Each wake-up is for one thread that has something to do: a worker when a
// chunk handed out lets one more be claimed, the reader only when the chunk
// it waits for is done.
void DeflatePipeline::work(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!stopping_ && nextToClaim_ < chunkCount_ && nextToClaim_ >= nextToGive_ + window_) {
      ++idleWorkers_;
      claimable_.wait(lock);
      --idleWorkers_;
    }
    if (stopping_ || nextToClaim_ >= chunkCount_) return;
    const uint64_t index = nextToClaim_++;
    lock.unlock();
    Result result;
    produce(index, worker.compressor.get(), worker.decompressor.get(), worker.input.data(), result);
    lock.lock();
    slots_[index % window_] = std::move(result);
    filled_[index % window_] = true;
    if (readerWaiting_ && index == nextToGive_) chunkDone_.notify_one();
  }
}

void DeflatePipeline::produce(uint64_t index, libdeflate_compressor* compressor, libdeflate_decompressor* decompressor,
                              char* input, Result& result) const {
  uint64_t offset = index * chunkSize_;
  size_t length = static_cast<size_t>(std::min<uint64_t>(chunkSize_, size_ - offset));
  int read = readChunkInput(fd_, input, length, offset);
  if (read == kFileEnded) {
    result.shrank = true;
    return;
  }
  if (read != 0) {
    result.readError = read;
    return;
  }
  bool last = index + 1 == chunkCount_;
  // A chunk made ahead was checked where it was made.
  if (chunkCount_ == 1 && madeAhead_.readAhead &&
      madeAhead_.readAhead->take(madeAhead_.device, madeAhead_.inode, input, length, result.chunk))
    return;
  if (!deflateChunk(compressor, input, length, last, result.chunk)) {
    result.outOfMemory = true;
    return;
  }
  result.chunk.index = index;
  if (chunkSeam) chunkSeam(result.chunk, ChunkStage::Deflated);
  // The input is no longer needed: it takes the chunk inflated again. A chunk
  // that fails goes on unchecked, for the writer's check to refuse.
  checkChunk(decompressor, result.chunk, input);
}

bool DeflatePipeline::next(DeflatedChunk& out) {
  if (!failure_.empty() || nextToGive_ >= chunkCount_) return false;
  Result result;
  if (workers_.empty()) {
    // Only as large as the chunks still to come: a small file takes little.
    if (!ownInput_.valid() || ownInput_.capacity() == 0)
      ownInput_ = ChunkBuffer(static_cast<size_t>(std::min<uint64_t>(chunkSize_, size_ - nextToGive_ * chunkSize_)));
    libdeflate_compressor* compressor = ownCompressor();
    libdeflate_decompressor* decompressor = ownDecompressor();
    if (!compressor || !decompressor || !ownInput_.valid()) {
      ownInput_ = ChunkBuffer();
      failure_ = "out of memory";
      outOfMemory_ = true;
      return false;
    }
    produce(nextToGive_, compressor, decompressor, ownInput_.data(), result);
    ++nextToGive_;
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t slot = nextToGive_ % window_;
    while (!filled_[slot]) {
      readerWaiting_ = true;
      chunkDone_.wait(lock);
      readerWaiting_ = false;
    }
    result = std::move(slots_[slot]);
    filled_[slot] = false;
    ++nextToGive_;
    const bool wake = idleWorkers_ > 0;
    lock.unlock();
    if (wake) claimable_.notify_one();
  }
  if (result.readError != 0 || result.shrank || result.outOfMemory) {
    failure_ = result.readError != 0 ? std::strerror(result.readError)
               : result.shrank       ? "the file got shorter while it was read"
                                     : "out of memory";
    outOfMemory_ = result.outOfMemory;
    return false;
  }
  out = std::move(result.chunk);
  if (chunkSeam) chunkSeam(out, ChunkStage::HandedOut);
  return true;
}

}  // namespace pc::zip
