#include "platform/zip/zip_archive_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/host/descriptor_io.h"

namespace pc::zip {

Outcome ArchiveOutput::writeAt(const char* data, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd_, data + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFailure(errno, Problem::WriteFailed);
    if (n == 0) return systemFailure(ENOSPC, Problem::WriteFailed);
    done += static_cast<size_t>(n);
  }
  return {};
}

Outcome ArchiveOutput::flush() {
  if (gathered_.empty()) return {};
  Outcome written = writeAt(gathered_.data(), gathered_.size(), gatheredAt_);
  gathered_.clear();
  return written;
}

Outcome ArchiveOutput::append(std::string_view bytes) {
  try {
    if (gathered_.empty()) gatheredAt_ = position_;
    if (gathered_.size() + bytes.size() > kGather) {
      if (Outcome flushed = flush(); !flushed.ok()) return flushed;
      gatheredAt_ = position_;
      if (bytes.size() >= kGather) {
        if (Outcome written = writeAt(bytes.data(), bytes.size(), position_); !written.ok()) return written;
        position_ += bytes.size();
        return {};
      }
    }
    if (gathered_.capacity() == 0) gathered_.reserve(kGather);
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
    position_ += bytes.size();
    return {};
  } catch (const std::bad_alloc&) {
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
}

Outcome ArchiveOutput::rewrite(uint64_t offset, std::string_view bytes) {
  if (!gathered_.empty() && offset >= gatheredAt_ && offset + bytes.size() <= gatheredAt_ + gathered_.size()) {
    std::memcpy(gathered_.data() + (offset - gatheredAt_), bytes.data(), bytes.size());
    return {};
  }
  if (Outcome flushed = flush(); !flushed.ok()) return flushed;
  return writeAt(bytes.data(), bytes.size(), offset);
}

Outcome ArchiveOutput::copy(int from, uint64_t offset, uint64_t length) {
  if (Outcome flushed = flush(); !flushed.ok()) return flushed;
  // A hole of a sparse file (a stub padded with nothing, say) stays a hole:
  // only the parts that hold data are copied.
  while (length > 0) {
    off_t data = ::lseek(from, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) break;  // no data past here, or no way to tell: copied as it reads
    uint64_t skip = std::min<uint64_t>(static_cast<uint64_t>(data) - offset, length);
    if (skip == length) break;  // the rest is one hole: copied, so that the file ends where it must
    offset += skip;
    position_ += skip;
    length -= skip;
    off_t hole = ::lseek(from, static_cast<off_t>(offset), SEEK_HOLE);
    uint64_t part = hole < 0 ? length : std::min<uint64_t>(static_cast<uint64_t>(hole) - offset, length);
    if (Outcome copied = copyBytes(from, offset, part); !copied.ok()) return copied;
    offset += part;
    length -= part;
  }
  return copyBytes(from, offset, length);
}

Outcome ArchiveOutput::copyBytes(int from, uint64_t offset, uint64_t length) {
  bool ranged = true;
  while (length > 0) {
    if (ranged) {
      loff_t in = static_cast<loff_t>(offset), out = static_cast<loff_t>(position_);
      ssize_t n =
          ::copy_file_range(from, &in, fd_, &out, static_cast<size_t>(std::min<uint64_t>(length, kCopyPiece)), 0);
      if (n > 0) {
        // The disk starts on what is copied while the rest is: the flush
        // before the archive takes its place has less left to wait for.
        ::sync_file_range(fd_, static_cast<off_t>(position_), n, SYNC_FILE_RANGE_WRITE);
        offset += static_cast<uint64_t>(n);
        position_ += static_cast<uint64_t>(n);
        length -= static_cast<uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) return Outcome::failure(Problem::CannotOpen, "the archive got shorter while it was read");
      // Between file systems that cannot (older kernels), or where the call is refused: plain reads and writes.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
        return systemFailure(errno, Problem::WriteFailed);
      ranged = false;
    }
    try {
      std::vector<char> block(static_cast<size_t>(std::min<uint64_t>(length, kGather)));
      while (length > 0) {
        size_t part = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
        ssize_t n = pc::readAt(from, block.data(), part, offset);
        if (n < 0) return systemFailure(errno, Problem::CannotOpen);
        if (static_cast<size_t>(n) != part)
          return Outcome::failure(Problem::CannotOpen, "the archive got shorter while it was read");
        if (Outcome written = writeAt(block.data(), part, position_); !written.ok()) return written;
        offset += part;
        position_ += part;
        length -= part;
      }
    } catch (const std::bad_alloc&) {
      return Outcome::failure(Problem::OutOfMemory, "out of memory");
    }
  }
  return {};
}

}  // namespace pc::zip
