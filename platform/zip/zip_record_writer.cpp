/*
 * Turns entries into record bytes, appending each field in the order the format fixes, so a put
 * call moved or dropped shifts all that follows. The two headers of a new entry share
 * putEntryFields but choose ZIP64 apart: the local one by the file's size alone, the central one
 * value by value. An entry's localOffset must be set before its local header is built, its CRC and
 * compressed size before its central record. A kept entry's record is patched in a copy of its raw
 * bytes.
 */
#include "platform/zip/zip_record_writer.h"

#include "platform/zip/zip_record_format.h"

namespace pc::zip {

using namespace format;

namespace {

constexpr uint16_t kVersionMadeBy = 3 << 8 | 63;  // Unix, format 6.3
constexpr uint16_t kVersionZip64 = 45, kVersionDeflate = 20, kVersionStored = 10;

// 0xFFFFFFFF itself counts as too large, since in a 32-bit field it is the marker and not a value.
bool needsZip64(uint64_t value) { return value >= kMarker32; }

uint16_t versionNeeded(const NewEntry& entry) {
  // The offset counts for the local header too, though its own ZIP64 field holds sizes alone; both
  // headers then say the same version.
  if (entry.zip64Sizes() || needsZip64(entry.localOffset)) return kVersionZip64;
  return entry.deflated ? kVersionDeflate : kVersionStored;
}

uint16_t flagsOf(const NewEntry& entry) { return takesUtf8Flag(entry.name) ? kFlagUtf8 : 0; }

std::string timestampField(const NewEntry& entry) {
  std::string field;
  if (!entry.modified) return field;
  put16(field, kExtendedTimestampField);
  // One flag byte and four bytes of time.
  put16(field, 5);
  field.push_back(1);  // the modification time alone
  put32(field, *entry.modified);
  return field;
}

// A ZIP64 field of the given values, in the format's order.
std::string zip64Field(std::initializer_list<std::optional<uint64_t>> values) {
  std::string payload;
  for (const std::optional<uint64_t>& value : values)
    if (value) put64(payload, *value);
  std::string field;
  if (payload.empty()) return field;
  put16(field, kZip64Field);
  put16(field, static_cast<uint16_t>(payload.size()));
  return field + payload;
}

uint32_t narrow(uint64_t value) { return needsZip64(value) ? kMarker32 : static_cast<uint32_t>(value); }

// The fields both headers of an entry hold alike, from the version needed to the CRC.
void putEntryFields(std::string& out, const NewEntry& entry) {
  put16(out, versionNeeded(entry));
  put16(out, flagsOf(entry));
  put16(out, entry.deflated ? kMethodDeflated : kMethodStored);
  put16(out, entry.stamp.time);
  put16(out, entry.stamp.date);
  put32(out, entry.crc);
}

}  // namespace

bool NewEntry::zip64Sizes() const { return needsZip64(size); }

std::string localHeader(const NewEntry& entry) {
  std::string extra = timestampField(entry);
  // Both sizes go in, however small the compressed one, so the header rewritten after the data
  // keeps its length.
  if (entry.zip64Sizes()) extra = zip64Field({entry.size, entry.compressedSize}) + extra;
  std::string out;
  put32(out, kLocalSignature);
  putEntryFields(out, entry);
  put32(out, entry.zip64Sizes() ? kMarker32 : static_cast<uint32_t>(entry.compressedSize));
  put32(out, entry.zip64Sizes() ? kMarker32 : static_cast<uint32_t>(entry.size));
  put16(out, static_cast<uint16_t>(entry.name.size()));
  put16(out, static_cast<uint16_t>(extra.size()));
  return out + entry.name + extra;
}

std::string centralRecord(const NewEntry& entry) {
  auto wide = [](uint64_t value) { return needsZip64(value) ? std::optional<uint64_t>(value) : std::nullopt; };
  // Only the values that are too large go in: 5 GiB packed to 1 GiB at offset 0 gives a payload of
  // 8 bytes, the size alone.
  std::string extra =
      zip64Field({wide(entry.size), wide(entry.compressedSize), wide(entry.localOffset)}) + timestampField(entry);
  std::string out;
  put32(out, kCentralSignature);
  put16(out, kVersionMadeBy);
  putEntryFields(out, entry);
  put32(out, narrow(entry.compressedSize));
  put32(out, narrow(entry.size));
  put16(out, static_cast<uint16_t>(entry.name.size()));
  put16(out, static_cast<uint16_t>(extra.size()));
  put16(out, 0);  // comment
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  // The mode takes the upper half: 0100644 is 0x81A4, written as 0x81A40000.
  put32(out, entry.unixMode << 16);
  put32(out, narrow(entry.localOffset));
  return out + entry.name + extra;
}

std::optional<std::string> movedCentralRecord(const CentralRecord& record, uint64_t offset) {
  std::string out = record.raw;
  if (record.offsetInZip64 || !needsZip64(offset)) {
    if (!record.offsetInZip64) {
      set32(out, central::kLocalOffset, static_cast<uint32_t>(offset));
      return out;
    }
    // The offset stays in the ZIP64 field, after the sizes it holds.
    const size_t extraStart = kCentralSize + le16(out, central::kNameLength);
    size_t at = 0, length = 0;
    findExtraField(record.extra(), kZip64Field, at, length);
    // Each size held there takes 8 bytes before the offset. With a name of 10 bytes, the ZIP64
    // block first and only the size in it, this is 46 + 10 + 4 + 8 = 68.
    size_t field = extraStart + at + 8 * (record.sizeInZip64 + record.compressedInZip64);
    for (int b = 0; b < 8; ++b) out[field + b] = static_cast<char>(offset >> (8 * b));
    return out;
  }
  // The offset moves into a ZIP64 field, made anew with every value that
  // reads 0xFFFFFFFF (a size of exactly 4 GiB - 1 that had none included).
  const uint16_t nameLength = le16(out, central::kNameLength), extraLength = le16(out, central::kExtraLength);
  const std::string extra = record.extra();
  std::string others;  // the other extra fields, as they are and in order
  for (size_t block = 0; block + 4 <= extra.size();) {
    size_t size = le16(extra, block + 2);
    size_t blockEnd = std::min(extra.size(), block + 4 + size);
    if (le16(extra, block) != kZip64Field) others += extra.substr(block, blockEnd - block);
    block = blockEnd;
  }
  // Read from the raw fields, not from the sizeInZip64 flags: once a ZIP64 field exists, a reader
  // takes a value from it for each marker, and would take the offset for a size left out.
  const bool sizeMarked = le32(out, central::kSize) == kMarker32;
  const bool compressedMarked = le32(out, central::kCompressedSize) == kMarker32;
  const bool diskMarked = le16(out, central::kDiskStart) == kMarker16;
  std::string payload;
  if (sizeMarked) put64(payload, record.size);
  if (compressedMarked) put64(payload, record.compressedSize);
  put64(payload, offset);
  // readEntries refuses a record whose disk is not 0, so a marked one stands for 0.
  if (diskMarked) put32(payload, 0);
  std::string zip64;
  put16(zip64, kZip64Field);
  put16(zip64, static_cast<uint16_t>(payload.size()));
  // ZIP64 goes first, so findExtraField reaches it even when a later block is damaged.
  std::string newExtra = zip64 + payload + others;
  if (newExtra.size() > 0xFFFF) return std::nullopt;
  set32(out, central::kLocalOffset, kMarker32);
  set16(out, central::kExtraLength, static_cast<uint16_t>(newExtra.size()));
  if (le16(out, central::kVersionNeeded) < kVersionZip64) set16(out, central::kVersionNeeded, kVersionZip64);
  // Replaces by the old extra length, read before the field was overwritten; the entry's comment
  // after it moves along.
  out.replace(kCentralSize + nameLength, extraLength, newExtra);
  return out;
}

std::string endRecords(uint64_t entries, uint64_t offset, uint64_t size, const std::string& comment, bool zip64) {
  zip64 = zip64 || entries >= kMarker16 || needsZip64(offset) || needsZip64(size);
  std::string out;
  if (zip64) {
    // The directory must end where these records begin: at offset 1000 with 200 bytes, the locator
    // points to 1200.
    const uint64_t recordAt = offset + size;
    put32(out, kZip64EndSignature);
    // The record's size leaves out its signature and this field: 56 - 12 = 44.
    put64(out, kZip64EndSize - 12);
    put16(out, kVersionMadeBy);
    put16(out, kVersionZip64);
    put32(out, 0);  // this disk
    put32(out, 0);  // the directory's disk
    put64(out, entries);
    put64(out, entries);
    put64(out, size);
    put64(out, offset);
    put32(out, kZip64LocatorSignature);
    put32(out, 0);
    put64(out, recordAt);
    put32(out, 1);  // disks
  }
  // 70000 entries read 65535 here, and the true count is in the ZIP64 record, which such a count
  // has forced above.
  const uint16_t count = entries >= kMarker16 ? kMarker16 : static_cast<uint16_t>(entries);
  put32(out, kEndSignature);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, narrow(size));
  put32(out, narrow(offset));
  put16(out, static_cast<uint16_t>(comment.size()));
  return out + comment;
}

}  // namespace pc::zip
