#include "platform/zip/zip_archive_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pc::zip {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint16_t kZip64Field = 0x0001;
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr size_t kEndRecord = 22, kMaxComment = 65535;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// The bytes of an archive, in a file or in memory.
class ArchiveBytes {
 public:
  explicit ArchiveBytes(int fd) : fd_(fd) {
    struct stat info {};
    size_ = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  }
  ArchiveBytes(const char* data, size_t size) : data_(data), size_(size) {}

  uint64_t size() const { return size_; }

  bool read(uint64_t offset, size_t length, std::vector<unsigned char>& out) const {
    if (offset > size_ || length > size_ - offset) return false;
    out.resize(length);
    if (data_) {
      std::memcpy(out.data(), data_ + offset, length);
      return true;
    }
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
  const char* data_ = nullptr;
  uint64_t size_ = 0;
};

// The offset of the end of central directory record, searched from the end.
std::optional<uint64_t> endRecordOffset(const ArchiveBytes& archive) {
  const uint64_t size = archive.size();
  if (size < kEndRecord) return std::nullopt;
  uint64_t tail = std::min<uint64_t>(size, kEndRecord + kMaxComment);
  std::vector<unsigned char> bytes;
  if (!archive.read(size - tail, static_cast<size_t>(tail), bytes)) return std::nullopt;
  for (size_t at = bytes.size() - kEndRecord + 1; at-- > 0;)
    if (le32(&bytes[at]) == kEndSignature) return size - tail + at;
  return std::nullopt;
}

// The values a ZIP64 field must hold for the fields that read 0xFFFFFFFF, in
// its order (size, compressed size, offset), checked against the extra data.
std::optional<std::string> zip64FieldProblem(const unsigned char* extra, size_t length, int markedFields,
                                             const std::string& where) {
  if (markedFields == 0) return std::nullopt;
  for (size_t at = 0; at + 4 <= length;) {
    uint16_t id = le16(extra + at), size = le16(extra + at + 2);
    if (at + 4 + size > length) break;
    if (id == kZip64Field) {
      if (size >= 8u * static_cast<unsigned>(markedFields)) return std::nullopt;
      break;
    }
    at += 4 + size;
  }
  return where + ": a size or offset of 0xFFFFFFFF without its ZIP64 field";
}

std::optional<std::string> zip64Problem(const ArchiveBytes& archive) {
  const uint64_t size = archive.size();
  std::optional<uint64_t> end = endRecordOffset(archive);
  std::vector<unsigned char> b;
  if (!end || !archive.read(*end, kEndRecord, b)) return "no end of central directory";
  uint64_t entries = le16(&b[10]), directorySize = le32(&b[12]), directoryOffset = le32(&b[16]);
  if (entries == 0xFFFF || directorySize == kMarker32 || directoryOffset == kMarker32) {
    if (*end < 20 || !archive.read(*end - 20, 20, b) || le32(&b[0]) != kZip64LocatorSignature)
      return "end of central directory: 0xFFFF or 0xFFFFFFFF without a ZIP64 record";
    uint64_t record = le64(&b[8]);
    if (!archive.read(record, 56, b) || le32(&b[0]) != kZip64EndSignature) return "a ZIP64 record that is not there";
    entries = le64(&b[32]);
    directorySize = le64(&b[40]);
    directoryOffset = le64(&b[48]);
  }
  if (directoryOffset + directorySize > size) return "a central directory past the end";
  std::vector<unsigned char> directory;
  if (!archive.read(directoryOffset, static_cast<size_t>(directorySize), directory))
    return "a central directory that cannot be read";
  size_t at = 0;
  for (uint64_t entry = 0; entry < entries; ++entry) {
    const std::string where = "entry " + std::to_string(entry + 1);
    if (at + 46 > directory.size() || le32(&directory[at]) != kCentralSignature) return where + ": no central header";
    const unsigned char* h = &directory[at];
    size_t nameLength = le16(h + 28), extraLength = le16(h + 30), commentLength = le16(h + 32);
    if (at + 46 + nameLength + extraLength + commentLength > directory.size())
      return where + ": a central header past the end";
    int marked = (le32(h + 24) == kMarker32) + (le32(h + 20) == kMarker32) + (le32(h + 42) == kMarker32);
    if (auto problem = zip64FieldProblem(h + 46 + nameLength, extraLength, marked, where)) return problem;
    // The local header: where its sizes read 0xFFFFFFFF, its ZIP64 field holds both.
    uint64_t local = le32(h + 42);
    if (local == kMarker32) {
      const unsigned char* extra = h + 46 + nameLength;
      for (size_t x = 0; x + 4 <= extraLength; x += 4 + le16(extra + x + 2)) {
        if (le16(extra + x) != kZip64Field) continue;
        size_t skip = 8u * ((le32(h + 24) == kMarker32) + (le32(h + 20) == kMarker32));
        if (x + 4 + skip + 8 <= extraLength) local = le64(extra + x + 4 + skip);
        break;
      }
    }
    std::vector<unsigned char> l;
    if (!archive.read(local, 30, l) || le32(&l[0]) != kLocalSignature)
      return where + ": no local header where it points";
    size_t localName = le16(&l[26]), localExtra = le16(&l[28]);
    int localMarked = (le32(&l[18]) == kMarker32) + (le32(&l[22]) == kMarker32);
    if (localMarked > 0) {
      if (!archive.read(local + 30 + localName, localExtra, l)) return where + ": a local header past the end";
      if (auto problem = zip64FieldProblem(l.data(), localExtra, 2, where + " (local header)")) return problem;
    }
    at += 46 + nameLength + extraLength + commentLength;
  }
  return std::nullopt;
}

std::string describe(int zipError) {
  zip_error_t described;
  zip_error_init_with_code(&described, zipError);
  std::string text = zip_error_strerror(&described);
  zip_error_fini(&described);
  return text;
}

}  // namespace

std::optional<std::string> finishedArchiveProblem(int fd) {
  int copy = ::dup(fd);
  if (copy < 0) return std::string(std::strerror(errno));
  int error = 0;
  zip_t* archive = zip_fdopen(copy, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    ::close(copy);
    return describe(error);
  }
  zip_discard(archive);
  return zip64Problem(ArchiveBytes(fd));
}

std::optional<std::string> finishedArchiveProblem(const char* data, size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
  }
  zip_error_fini(&error);
  zip_discard(archive);
  return zip64Problem(ArchiveBytes(data, size));
}

bool hasEndOfCentralDirectory(int fd) { return endRecordOffset(ArchiveBytes(fd)).has_value(); }

}  // namespace pc::zip
