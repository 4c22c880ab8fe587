#include "platform/zip/zip_entry_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/host/worker_thread.h"

namespace pc::zip {

EntrySource::EntrySource(UniqueFd file, const struct stat& info, Chunking chunking)
    : file_(std::move(file)),
      size_(static_cast<uint64_t>(info.st_size)),
      mtime_(info.st_mtime),
      madeAhead_{chunking.readAhead, info.st_dev, info.st_ino},
      chunking_(chunking) {
  if (chunking_.threads == 0) chunking_.threads = threadsToUse();
  zip_error_init(&error_);
}

EntrySource::~EntrySource() { zip_error_fini(&error_); }

bool EntrySource::fail(const std::string& why, bool outOfMemory) {
  failure_ = why;
  outOfMemory_ = outOfMemory;
  held_.clear();
  heldBytes_ = 0;
  pipeline_.reset();
  return false;
}

bool EntrySource::prepare(const ProgressCallback& progress) {
  if (size_ == 0) {
    whole_ = true;
    return true;
  }
  try {
    pipeline_ =
        std::make_unique<DeflatePipeline>(file_.get(), size_, 0, chunking_.threads, chunking_.chunkSize, madeAhead_);
    uint64_t in = 0, out = 0;
    for (;;) {
      DeflatedChunk chunk;
      if (!pipeline_->next(chunk)) return fail(pipeline_->failure(), pipeline_->outOfMemory());
      in += chunk.inputSize;
      out += chunk.bytes.size();
      heldBytes_ += chunk.bytes.size();
      held_.push_back(std::move(chunk));
      if (progress) progress(in, size_);
      if (in == size_) {
        whole_ = true;
        deflated_ = out < in;
        dataSize_ = deflated_ ? out : size_;
        pipeline_.reset();
        break;
      }
      // What the rest could add to the stream can no longer undo the saving.
      if (out < in && in - out > worstChunkGrowth(size_ - in, chunking_.chunkSize)) {
        deflated_ = true;
        break;
      }
      if (held_.size() >= kLookAheadChunks) {
        deflated_ = out < in;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory", true);
  }
  if (!deflated_) release();
  return true;
}

void EntrySource::release() {
  held_.clear();
  heldBytes_ = 0;
  pipeline_.reset();
}

void EntrySource::pause() { pipeline_.reset(); }

zip_source_t* EntrySource::makeSource(zip_error_t* error) { return zip_source_function_create(callback, this, error); }

// The next piece of the data into current_: a chunk kept from prepare(), one
// from the workers, or a chunk of the file as it is for a stored entry.
bool EntrySource::fillNext() {
  try {
    if (!deflated_) {
      size_t length = static_cast<size_t>(std::min<uint64_t>(chunking_.chunkSize, size_ - inputDone_));
      if (current_.bytes.capacity() < length) current_.bytes = ChunkBuffer(length);
      if (!current_.bytes.valid()) return fail("out of memory", true);
      int read = readAt(file_.get(), current_.bytes.data(), length, inputDone_);
      if (read == kFileEnded) return fail("the file got shorter while it was read", false);
      if (read != 0) return fail(std::strerror(read), false);
      current_.bytes.setSize(length);
      current_.crc = libdeflate_crc32(0, current_.bytes.data(), length);
      current_.inputSize = length;
    } else if (nextChunk_ < held_.size()) {
      current_ = std::move(held_[nextChunk_]);
      held_[nextChunk_] = DeflatedChunk();
      heldBytes_ -= current_.bytes.size();
    } else {
      if (!pipeline_)
        pipeline_ =
            std::make_unique<DeflatePipeline>(file_.get(), size_, nextChunk_, chunking_.threads, chunking_.chunkSize);
      if (!pipeline_->next(current_)) return fail(pipeline_->failure(), pipeline_->outOfMemory());
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory", true);
  }
  if (deflated_) check_.chunk(current_);
  ++nextChunk_;
  position_ = 0;
  crc_ = combineCrc(crc_, current_.crc, current_.inputSize);
  inputDone_ += current_.inputSize;
  if (progress_) progress_(inputDone_, size_);
  return true;
}

zip_int64_t EntrySource::read(char* data, uint64_t length) {
  uint64_t done = 0;
  while (done < length) {
    if (position_ == current_.bytes.size()) {
      if (inputDone_ == size_) break;
      if (!fillNext()) {
        zip_error_set(&error_, outOfMemory_ ? ZIP_ER_MEMORY : ZIP_ER_READ, outOfMemory_ ? 0 : EIO);
        return -1;
      }
      continue;
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(length - done, current_.bytes.size() - position_));
    std::memcpy(data + done, current_.bytes.data() + position_, n);
    if (deflated_) check_.written(data + done, n);
    position_ += n;
    done += n;
  }
  written_ += done;
  if (inputDone_ == size_ && position_ == current_.bytes.size()) {
    dataSize_ = written_;
    // All of it is read: libzip writes the rest of the archive and commits it
    // only when this read does not fail.
    if (std::string problem = deflated_ ? check_.problem(size_, crc_) : ""; !problem.empty()) {
      fail("the deflated data failed its check against the file (" + problem + ")", false);
      checkFailed_ = true;
      zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return -1;
    }
  }
  return static_cast<zip_int64_t>(done);
}

// Called from libzip's C code, which no exception may cross: a lack of
// memory (in the progress display, say) fails the read instead.
zip_int64_t EntrySource::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& s = *static_cast<EntrySource*>(self);
  try {
    return s.answer(data, length, command);
  } catch (const std::bad_alloc&) {
    s.fail("out of memory", true);
    zip_error_set(&s.error_, ZIP_ER_MEMORY, 0);
    return -1;
  }
}

zip_int64_t EntrySource::answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  EntrySource& s = *this;
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    case ZIP_SOURCE_OPEN:
      if (s.nextChunk_ != 0) {  // read a second time: everything is made again
        s.release();
        s.nextChunk_ = 0;
      }
      s.current_ = DeflatedChunk();
      s.position_ = 0;
      s.inputDone_ = s.written_ = 0;
      s.crc_ = 0;
      s.check_.restart();
      return 0;
    case ZIP_SOURCE_READ: return s.read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE: s.pipeline_.reset(); return 0;
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s.error_);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
      st->size = s.size_;
      st->comp_method = s.deflated_ ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
      st->encryption_method = ZIP_EM_NONE;
      st->mtime = s.mtime_;
      if (s.inputDone_ == s.size_ && s.position_ == s.current_.bytes.size()) {  // all read: the CRC is known
        st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
        st->crc = s.crc_;
        st->comp_size = s.written_;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      // Deflate at its normal setting: the option bits of an entry replaced
      // (maximum compression, say) must not stay.
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &s.error_);
      if (!attributes) return -1;
      zip_file_attributes_init(attributes);
      attributes->valid = ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      attributes->general_purpose_bit_flags = 0;
      attributes->general_purpose_bit_mask = 0x0006;
      return 0;
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s.error_, data, length);
    default: zip_error_set(&s.error_, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace pc::zip
