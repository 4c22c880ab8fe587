// The found entry of a search buffer as a DirEntry: name, date and time as
// fixed-width texts, attributes and size as numbers.
#include "biosutil.h"

namespace lxorb {

namespace {

// A byte of the buffer; 0 beyond its end (a buffer shorter than a DTA).
unsigned byteAt(const Text& buffer, size_t offset) {
  return offset < buffer.size() ? static_cast<unsigned char>(buffer[offset]) : 0u;
}

unsigned wordAt(const Text& buffer, size_t offset) { return byteAt(buffer, offset) | byteAt(buffer, offset + 1) << 8; }

// The digits of a number, preceded by `fill` and cut to the last two.
Text twoDigits(unsigned number, char fill) { return text::right(Text(1, fill) + std::to_string(number), 2); }

constexpr size_t kAttributeOffset = 21;
constexpr size_t kTimeOffset = 22;
constexpr size_t kDateOffset = 24;
constexpr size_t kSizeOffset = 26;
constexpr size_t kNameOffset = 30;

}  // namespace

void DecodeDirEntry(const Text& buffer, DirEntry& entry) {
  entry.attributes = static_cast<int16_t>(byteAt(buffer, kAttributeOffset));

  unsigned t = wordAt(buffer, kTimeOffset);
  unsigned seconds = 2 * (t & 31), minutes = (t / 32) & 63, hours = (t / 2048) & 31;
  Text suffix = "am";
  if (hours > 11) {
    hours -= 12;
    suffix = "pm";
  }
  if (hours == 0) hours = 12;
  entry.time = twoDigits(hours, ' ') + ":" + twoDigits(minutes, '0') + ":" + twoDigits(seconds, '0') + suffix;

  unsigned d = wordAt(buffer, kDateOffset);
  unsigned day = d & 31, month = (d / 32) & 15, year = 1980 + d / 512;
  entry.date = twoDigits(month, ' ') + "-" + twoDigits(day, '0') + "-" + std::to_string(year);

  uint32_t size = wordAt(buffer, kSizeOffset) | static_cast<uint32_t>(wordAt(buffer, kSizeOffset + 2)) << 16;
  entry.size = static_cast<int32_t>(size);

  Text name = (buffer.size() > kNameOffset ? buffer.substr(kNameOffset) : Text()) + '\0';
  entry.name = text::field(name.substr(0, name.find('\0')), 12);
}

}  // namespace lxorb
