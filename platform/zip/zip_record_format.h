#pragma once
// The records of a ZIP file as the format lays them out: signatures, fixed
// sizes, the offsets of their fields, and little-endian numbers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::zip::format {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22, kZip64EndSize = 56, kLocatorSize = 20;
constexpr size_t kMaxComment = 65535;

// Where a field is in the fixed part of a record.
namespace local {
constexpr size_t kVersionNeeded = 4, kFlags = 6, kMethod = 8, kTime = 10, kDate = 12, kCrc = 14, kCompressedSize = 18,
                 kSize = 22, kNameLength = 26, kExtraLength = 28;
}
namespace central {
constexpr size_t kVersionMadeBy = 4, kVersionNeeded = 6, kFlags = 8, kMethod = 10, kTime = 12, kDate = 14, kCrc = 16,
                 kCompressedSize = 20, kSize = 24, kNameLength = 28, kExtraLength = 30, kCommentLength = 32,
                 kDiskStart = 34, kInternalAttributes = 36, kExternalAttributes = 38, kLocalOffset = 42;
}

// A 32-bit field of this value (16-bit for counts and disks) is said in the ZIP64 extra field.
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr uint16_t kMarker16 = 0xFFFF;

constexpr uint16_t kZip64Field = 0x0001;
constexpr uint16_t kExtendedTimestampField = 0x5455;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;  // sizes and CRC in a data descriptor after the data
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kMethodStored = 0, kMethodDeflated = 8;

inline uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const unsigned char* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
inline uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }
inline uint16_t le16(const std::string& s, size_t at) {
  return le16(reinterpret_cast<const unsigned char*>(s.data() + at));
}
inline uint32_t le32(const std::string& s, size_t at) {
  return le32(reinterpret_cast<const unsigned char*>(s.data() + at));
}
inline uint64_t le64(const std::string& s, size_t at) {
  return le64(reinterpret_cast<const unsigned char*>(s.data() + at));
}

inline void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v));
  put16(s, static_cast<uint16_t>(v >> 16));
}
inline void put64(std::string& s, uint64_t v) {
  put32(s, static_cast<uint32_t>(v));
  put32(s, static_cast<uint32_t>(v >> 32));
}
inline void set16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void set32(std::string& s, size_t at, uint32_t v) {
  set16(s, at, static_cast<uint16_t>(v));
  set16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// The payload of the first extra field block of `id` in `extra`, as its
// position and length there; false when there is none, or the blocks run
// past the end before it.
bool findExtraField(const std::string& extra, uint16_t id, size_t& at, size_t& length);

}  // namespace pc::zip::format
