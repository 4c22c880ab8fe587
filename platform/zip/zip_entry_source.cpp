/*
 * Decides whether a file's data goes out deflated or stored, then hands it to a sink in order
 * while its CRC is put together. prepare() comes first and may end with chunks in held_ and
 * pipeline_ still working on those behind them. writeTo() then draws each piece from next(), which
 * reads the file directly for stored data and otherwise empties held_ before it turns to the
 * pipeline. Letting chunks or workers go between the two costs only repeated work, as next() makes
 * again what is missing.
 */
#include "platform/zip/zip_entry_source.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/host/descriptor_io.h"
#include "platform/host/worker_thread.h"

namespace pc::zip {

namespace {

Outcome pipelineFailure(const DeflatePipeline& pipeline) {
  return Outcome::failure(pipeline.outOfMemory() ? Problem::OutOfMemory : Problem::CannotOpen, pipeline.failure());
}

const Outcome kShorter = Outcome::failure(Problem::CannotOpen, "the file got shorter while it was read");

}  // namespace

EntrySource::EntrySource(UniqueFd file, const struct stat& info, Chunking chunking)
    : file_(std::move(file)),
      size_(static_cast<uint64_t>(info.st_size)),
      madeAhead_{chunking.readAhead, info.st_dev, info.st_ino},
      chunking_(chunking) {
  // Settled once, so that prepare() and a pipeline started later in next() use the same number.
  if (chunking_.threads == 0) chunking_.threads = threadsToUse();
}

EntrySource::~EntrySource() = default;

Outcome EntrySource::prepare(const ProgressCallback& progress) {
  // An empty file has no chunk to wait for: it stays stored, with a data size of 0.
  if (size_ == 0) return {};
  try {
    pipeline_ =
        std::make_unique<DeflatePipeline>(file_.get(), size_, 0, chunking_.threads, chunking_.chunkSize, madeAhead_);
    uint64_t in = 0, out = 0;
    for (;;) {
      DeflatedChunk chunk;
      if (!pipeline_->next(chunk)) {
        Outcome failed = pipelineFailure(*pipeline_);
        release();
        return failed;
      }
      in += chunk.inputSize;
      out += chunk.bytes.size();
      heldBytes_ += chunk.bytes.size();
      held_.push_back(std::move(chunk));
      if (progress) progress(in, size_);
      // The whole file has been deflated, so the comparison is exact: 100 bytes that became 99 are
      // deflated, 100 that stayed 100 are stored.
      if (in == size_) {
        deflated_ = out < in;
        dataSize_ = deflated_ ? out : size_;
        pipeline_.reset();
        break;
      }
      // What the rest could add to the stream can no longer undo the saving.
      if (out < in && in - out > worstChunkGrowth(size_ - in, chunking_.chunkSize)) {
        // With 1000 bytes in and 900 out, a worst growth of 99 settles it, one of 100 does not.
        // dataSize_ stays 0 until writeTo() has counted the bytes.
        deflated_ = true;
        break;
      }
      // Here a saving of one byte is enough, whatever the rest may add; pipeline_ is left running
      // for next().
      if (held_.size() >= kLookAheadChunks) {
        deflated_ = out < in;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    release();
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
  if (!deflated_) {
    release();
    dataSize_ = size_;
  }
  return {};
}

// The chosen method and the write position stay, so next() can start a new pipeline at nextChunk_.
void EntrySource::release() {
  held_.clear();
  heldBytes_ = 0;
  pipeline_.reset();
}

void EntrySource::pause() { pipeline_.reset(); }

// The next piece of the data: a chunk kept from prepare(), one from the
// workers, or a chunk of the file as it is for a stored entry.
Outcome EntrySource::next(DeflatedChunk& chunk) {
  if (!deflated_) {
    // The last piece may be shorter: with chunks of 40, a file of 100 bytes gives 40, 40 and 20.
    size_t length = static_cast<size_t>(std::min<uint64_t>(chunking_.chunkSize, size_ - inputDone_));
    if (chunk.bytes.capacity() < length) chunk.bytes = ChunkBuffer(length);
    if (!chunk.bytes.valid()) return Outcome::failure(Problem::OutOfMemory, "out of memory");
    ssize_t read = pc::readAt(file_.get(), chunk.bytes.data(), length, inputDone_);
    if (read < 0) return Outcome::failure(Problem::CannotOpen, systemText(errno));
    if (static_cast<size_t>(read) != length) return kShorter;
    chunk.bytes.setSize(length);
    chunk.crc = libdeflate_crc32(0, chunk.bytes.data(), length);
    chunk.inputSize = length;
  } else if (nextChunk_ < held_.size()) {
    chunk = std::move(held_[nextChunk_]);
    held_[nextChunk_] = DeflatedChunk();
    heldBytes_ -= chunk.bytes.size();
  } else {
    // A pipeline left by prepare() goes on right behind held_; after pause() or release() a new
    // one starts at nextChunk_, so no chunk is skipped or repeated.
    if (!pipeline_)
      pipeline_ =
          std::make_unique<DeflatePipeline>(file_.get(), size_, nextChunk_, chunking_.threads, chunking_.chunkSize);
    if (!pipeline_->next(chunk)) return pipelineFailure(*pipeline_);
  }
  ++nextChunk_;
  return {};
}

Outcome EntrySource::writeTo(const DataSink& sink, uint32_t& crc, const ProgressCallback& progress) {
  // Given a second time: everything is made again.
  if (nextChunk_ != 0) release();
  // The position goes back only after the test above, which needs the old value: chunks already
  // moved out of held_ cannot be given twice.
  nextChunk_ = 0;
  inputDone_ = 0;
  crc = 0;
  uint64_t written = 0;
  // Deflated data is shown to the check as it goes to the archive: the checked
  // chunks, whole, in order (deflate_check.h).
  JoinedStreamCheck check;
  try {
    DeflatedChunk chunk;
    while (inputDone_ < size_) {
      if (Outcome made = next(chunk); !made.ok()) {
        release();
        return made;
      }
      // Each chunk's CRC is of its input as it was read; together they are the entry's.
      crc = combineCrc(crc, chunk.crc, chunk.inputSize);
      inputDone_ += chunk.inputSize;
      written += chunk.bytes.size();
      if (deflated_) {
        check.chunk(chunk);
        check.written(chunk.bytes.data(), chunk.bytes.size());
      }
      if (Outcome put = sink(std::string_view(chunk.bytes.data(), chunk.bytes.size())); !put.ok()) {
        release();
        return put;
      }
      if (progress) progress(inputDone_, size_);
    }
  } catch (const std::bad_alloc&) {
    release();
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
  pipeline_.reset();
  dataSize_ = written;
  // The verdict comes after the sink has had every piece, so a caller must not keep what it wrote
  // when this fails.
  if (std::string problem = deflated_ ? check.problem(size_, crc) : ""; !problem.empty())
    return Outcome::failure(Problem::WriteFailed,
                            "the deflated data failed its check against the file (" + problem + ")");
  return {};
}

Outcome fileCrc(int fd, uint64_t size, uint32_t& crc) {
  crc = 0;
  try {
    std::vector<char> block(static_cast<size_t>(std::min<uint64_t>(size, kChunkSize)));
    // A size of 0 never enters the loop, which leaves the CRC 0 and the empty block unused.
    for (uint64_t done = 0; done < size;) {
      size_t part = static_cast<size_t>(std::min<uint64_t>(size - done, block.size()));
      ssize_t read = pc::readAt(fd, block.data(), part, done);
      if (read < 0) return Outcome::failure(Problem::CannotOpen, systemText(errno));
      if (static_cast<size_t>(read) != part) return kShorter;
      crc = libdeflate_crc32(crc, block.data(), part);
      done += part;
    }
  } catch (const std::bad_alloc&) {
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
  return {};
}

}  // namespace pc::zip
