#include "platform/zip/zip_records.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "platform/host/descriptor_io.h"
#include "platform/zip/zip_record_format.h"

namespace pc::zip {

using namespace format;

std::string CentralRecord::extra() const {
  return raw.substr(kCentralSize + le16(raw, central::kNameLength), le16(raw, central::kExtraLength));
}

namespace {

// A self-extracting archive starts with a program: a DOS or Windows
// executable, an ELF one or a script.
bool isSelfExtractingStub(const std::string& start) {
  return start.rfind("MZ", 0) == 0 ||
         start.rfind(
             "\x7f"
             "ELF",
             0) == 0 ||
         start.rfind("#!", 0) == 0;
}

class Reader {
 public:
  Reader(int fd, uint64_t size) : fd_(fd), size_(size) {}

  // The bytes at `offset`; false when the file ends first or cannot be read.
  // Those within the kept tail come from memory.
  bool read(uint64_t offset, uint64_t length, std::string& out) {
    if (offset > size_ || length > size_ - offset) return false;
    if (offset >= tailAt_ && offset - tailAt_ + length <= tail_.size()) {
      out.assign(tail_, static_cast<size_t>(offset - tailAt_), static_cast<size_t>(length));
      return true;
    }
    out.resize(static_cast<size_t>(length));
    ssize_t n = pc::readAt(fd_, out.data(), out.size(), offset);
    if (n < 0) readError_ = errno;
    return n == static_cast<ssize_t>(length);
  }

  uint64_t size() const { return size_; }
  int readError() const { return readError_; }

  // Keeps the file's last bytes, read first: the end records, and all of a
  // small archive, whose other records are then read from them.
  void keepTail(const std::string& bytes) {
    tail_ = bytes;
    tailAt_ = size_ - bytes.size();
  }

 private:
  int fd_;
  uint64_t size_;
  std::string tail_;
  uint64_t tailAt_ = 0;
  int readError_ = 0;
};

// One end record found, and what it says once checked against the rest.
struct Candidate {
  uint64_t at = 0;          // where the end record is
  uint64_t commentEnd = 0;  // where its comment says it ends
  std::string problem;      // empty when the archive it describes holds together
  ArchiveRecords records;
};

// The values of a central record's ZIP64 field, for the fields that read
// 0xFFFFFFFF; one of those without a ZIP64 field at all is taken as it reads
// (an entry of exactly 4 GiB - 1 written without one).
bool readZip64Values(CentralRecord& record, uint64_t& size, uint64_t& compressed, uint64_t& offset, uint32_t& disk) {
  const std::string extra = record.extra();
  size_t at = 0, length = 0;
  if (!findExtraField(extra, kZip64Field, at, length)) return true;
  size_t end = at + length;
  auto take = [&](uint64_t& value, bool& inZip64, size_t width) {
    if (at + width > end) return false;
    value = width == 8 ? le64(extra, at) : le32(extra, at);
    at += width;
    inZip64 = true;
    return true;
  };
  if (size == kMarker32 && !take(size, record.sizeInZip64, 8)) return false;
  if (compressed == kMarker32 && !take(compressed, record.compressedInZip64, 8)) return false;
  if (offset == kMarker32 && !take(offset, record.offsetInZip64, 8)) return false;
  if (disk == kMarker16) {
    uint64_t wide = 0;
    if (!take(wide, record.diskInZip64, 4)) return false;
    disk = static_cast<uint32_t>(wide);
  }
  return true;
}

std::string entryText(const CentralRecord& record) { return "the entry " + record.name; }

// Parses the central directory and checks every entry's local header; the
// problem found, or nothing.
std::optional<std::string> readEntries(Reader& file, const std::string& directory, uint64_t expected, bool zip64,
                                       uint64_t shift, uint64_t directoryStart, ArchiveRecords& out) {
  size_t at = 0;
  while (at < directory.size()) {
    if (at + kCentralSize > directory.size() || le32(directory, at) != kCentralSignature)
      return "the central directory holds something that is not an entry's record";
    size_t length = kCentralSize + le16(directory, at + central::kNameLength) +
                    le16(directory, at + central::kExtraLength) + le16(directory, at + central::kCommentLength);
    if (at + length > directory.size()) return "an entry's record runs past the end of the central directory";
    CentralRecord record;
    record.raw = directory.substr(at, length);
    record.name = record.raw.substr(kCentralSize, le16(record.raw, central::kNameLength));
    record.flags = le16(record.raw, central::kFlags);
    record.method = le16(record.raw, central::kMethod);
    record.crc = le32(record.raw, central::kCrc);
    uint64_t size = le32(record.raw, central::kSize), compressed = le32(record.raw, central::kCompressedSize);
    uint64_t offset = le32(record.raw, central::kLocalOffset);
    uint32_t disk = le16(record.raw, central::kDiskStart);
    if (!readZip64Values(record, size, compressed, offset, disk))
      return entryText(record) + " has a ZIP64 field too short for its sizes";
    if (disk != 0) return "the archive spans several disks";
    record.size = size;
    record.compressedSize = compressed;
    record.localOffset = offset + shift;
    out.entries.push_back(std::move(record));
    at += length;
  }
  uint64_t count = out.entries.size();
  if (zip64 ? count != expected : count % 65536 != expected)
    return "the end record counts " + std::to_string(expected) + " entries, the central directory holds " +
           std::to_string(count);

  // Each local header where its record points, naming the same file, its
  // data before the next entry's header.
  std::vector<size_t> order(out.entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return out.entries[a].localOffset < out.entries[b].localOffset; });
  std::string header, name;
  for (size_t k = 0; k < order.size(); ++k) {
    CentralRecord& record = out.entries[order[k]];
    if (record.localOffset >= directoryStart || !file.read(record.localOffset, kLocalSize, header) ||
        le32(header, 0) != kLocalSignature)
      return "no local header where " + entryText(record) + " points";
    uint64_t nameLength = le16(header, local::kNameLength), extraLength = le16(header, local::kExtraLength);
    if (!file.read(record.localOffset + kLocalSize, nameLength, name) || name != record.name)
      return "the local header of " + entryText(record) + " names another file";
    uint64_t next = k + 1 < order.size() ? out.entries[order[k + 1]].localOffset : directoryStart;
    if (k + 1 < order.size() && next == record.localOffset)
      return entryText(record) + " shares its local header with another entry";
    uint64_t dataEnd = record.localOffset + kLocalSize + nameLength + extraLength;
    uint64_t descriptor = (record.flags & kFlagDescriptor) ? 12 : 0;
    if (record.compressedSize > next || dataEnd > next - record.compressedSize ||
        dataEnd + record.compressedSize + descriptor > next)
      return "the data of " + entryText(record) + " runs into what follows it";
    record.spanEnd = next;
  }
  out.prefixSize = order.empty() ? directoryStart : out.entries[order[0]].localOffset;
  return std::nullopt;
}

// Checks the end record at `candidate.at` against the central directory it
// points to.
void evaluate(Reader& file, Candidate& candidate) {
  std::string end, bytes;
  if (!file.read(candidate.at, kEndSize, end)) {
    candidate.problem = "its end record cannot be read";
    return;
  }
  const uint64_t commentLength = le16(end, 20);
  candidate.commentEnd = candidate.at + kEndSize + commentLength;
  uint64_t entries = le16(end, 10), directorySize = le32(end, 12), directoryOffset = le32(end, 16);
  uint64_t directoryEnd = candidate.at;
  bool zip64 = candidate.at >= kLocatorSize && file.read(candidate.at - kLocatorSize, kLocatorSize, bytes) &&
               le32(bytes, 0) == kZip64LocatorSignature;
  // Told once the rest holds together: stray bytes that happen to hold a
  // signature make no multi-disk archive.
  bool severalDisks = !zip64 && (le16(end, 4) != 0 || le16(end, 6) != 0 || le16(end, 8) != le16(end, 10));
  if (zip64) {
    // The ZIP64 end record where the locator says, or just before the
    // locator when the whole archive was moved (a stub put before it).
    const uint64_t pointed = le64(bytes, 8);
    const uint64_t before =
        candidate.at - kLocatorSize >= kZip64EndSize ? candidate.at - kLocatorSize - kZip64EndSize : 0;
    std::string z;
    if (file.read(pointed, kZip64EndSize, z) && le32(z, 0) == kZip64EndSignature) {
      directoryEnd = pointed;
    } else if (file.read(before, kZip64EndSize, z) && le32(z, 0) == kZip64EndSignature) {
      directoryEnd = before;
    } else {
      candidate.problem = "its ZIP64 end record is not where its locator says";
      return;
    }
    severalDisks = le32(z, 16) != 0 || le32(z, 20) != 0 || le32(bytes, 4) != 0;
    entries = le64(z, 32);
    directorySize = le64(z, 40);
    directoryOffset = le64(z, 48);
  }
  if (directorySize > directoryEnd || directoryOffset > directoryEnd - directorySize) {
    candidate.problem = "its central directory is not where its end record says";
    return;
  }
  // Every offset is off by the bytes put before an archive that was not told of them.
  const uint64_t shift = directoryEnd - directorySize - directoryOffset;
  const uint64_t directoryStart = directoryOffset + shift;
  std::string directory;
  if (!file.read(directoryStart, directorySize, directory)) {
    candidate.problem = "its central directory cannot be read";
    return;
  }
  ArchiveRecords& out = candidate.records;
  out.zip64End = zip64;
  if (std::optional<std::string> problem = readEntries(file, directory, entries, zip64, shift, directoryStart, out)) {
    candidate.problem = *problem;
    return;
  }
  if (severalDisks) {
    candidate.problem = "the archive spans several disks";
    return;
  }
  if (out.prefixSize > 0) {
    std::string start;
    file.read(0, std::min<uint64_t>(out.prefixSize, 4), start);
    if (!isSelfExtractingStub(start)) {
      candidate.problem = "data before the archive that is not a self-extracting stub";
      return;
    }
  }
  const uint64_t commentStart = candidate.at + kEndSize;
  file.read(commentStart, std::min(commentLength, file.size() - commentStart), out.comment);
}

}  // namespace

Outcome readArchiveRecords(int fd, uint64_t size, ArchiveRecords& out) {
  out = ArchiveRecords();
  if (size == 0) return {};
  try {
    Reader file(fd, size);
    const uint64_t tail = std::min<uint64_t>(size, kEndSize + kMaxComment);
    std::string bytes;
    if (!file.read(size - tail, tail, bytes)) {
      int error = file.readError() ? file.readError() : EIO;
      return Outcome::failure(Problem::CannotOpen, systemText(error));
    }
    file.keepTail(bytes);
    // Every end record there, from the first: a later one inside an earlier
    // one's comment is part of that comment.
    std::optional<Candidate> chosen;
    std::string lastProblem;
    uint64_t lastSignature = 0;
    std::string signature;
    put32(signature, kEndSignature);
    for (size_t at = bytes.find(signature); at != std::string::npos && at + kEndSize <= bytes.size();
         at = bytes.find(signature, at + 1)) {
      Candidate candidate;
      candidate.at = lastSignature = size - tail + at;
      if (chosen && candidate.at < chosen->commentEnd) continue;
      evaluate(file, candidate);
      if (file.readError()) return Outcome::failure(Problem::CannotOpen, systemText(file.readError()));
      if (candidate.problem.empty())
        chosen = std::move(candidate);
      else
        lastProblem = candidate.problem;
    }
    if (!chosen) {
      if (lastProblem.empty()) return Outcome::failure(Problem::NotAnArchive, "no end of central directory record");
      return Outcome::failure(Problem::Inconsistent, lastProblem);
    }
    // Readers take the last end record there is: one after the real one
    // would make them read another archive than this one, and so would the
    // archive written with it.
    if (lastSignature != chosen->at)
      return Outcome::failure(Problem::Inconsistent,
                              lastSignature < chosen->commentEnd
                                  ? "its comment holds what readers take for its end record"
                                  : "the bytes after it hold what readers take for its end record");
    out = std::move(chosen->records);
    return {};
  } catch (const std::bad_alloc&) {
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
}

}  // namespace pc::zip
