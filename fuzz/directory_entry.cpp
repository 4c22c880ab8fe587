// The decoding of a found entry, on buffers of any length and content. Every
// field comes out in its fixed width and form, and the numbers are the ones
// the buffer holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "biosutil.h"
#include "fuzz_check.h"

using namespace lxorb;

namespace {

unsigned byteAt(const Text& buffer, size_t at) {
  return at < buffer.size() ? static_cast<unsigned char>(buffer[at]) : 0u;
}

bool digits(const Text& text, size_t from, size_t count, bool leadingBlank) {
  for (size_t i = from; i < from + count; ++i) {
    bool blankAllowed = leadingBlank && i == from;
    if (!(text[i] >= '0' && text[i] <= '9') && !(blankAllowed && text[i] == ' ')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 128) return 0;
  const Text buffer(reinterpret_cast<const char*>(data), size);
  DirEntry entry;
  entry.name = "left over from before";
  DecodeDirEntry(buffer, entry);

  FUZZ_CHECK(entry.attributes == static_cast<int16_t>(byteAt(buffer, 21)));
  uint32_t size32 = byteAt(buffer, 26) | byteAt(buffer, 27) << 8 | byteAt(buffer, 28) << 16 | byteAt(buffer, 29) << 24;
  FUZZ_CHECK(entry.size == static_cast<int32_t>(size32));

  // h:mm:ssam, the hour blank-filled.
  FUZZ_CHECK(entry.time.size() == 10 && digits(entry.time, 0, 2, true) && entry.time[2] == ':' &&
             digits(entry.time, 3, 2, false) && entry.time[5] == ':' && digits(entry.time, 6, 2, false));
  // 12-hour clock: 0 and 12 show as 12; a stored hour above 23 shows above 12.
  unsigned t = byteAt(buffer, 22) | byteAt(buffer, 23) << 8;
  const unsigned hour = t >> 11;
  const int hours = std::stoi(entry.time.substr(0, 2));
  FUZZ_CHECK(hours == static_cast<int>(hour % 12 == 0 && hour < 24 ? 12 : hour < 24 ? hour % 12 : hour - 12));
  FUZZ_CHECK(entry.time.substr(8) == (hour > 11 ? "pm" : "am"));
  FUZZ_CHECK(std::stoi(entry.time.substr(6, 2)) == static_cast<int>(2 * (t & 31) % 100));
  FUZZ_CHECK(std::stoi(entry.time.substr(3, 2)) == static_cast<int>(((t >> 5) & 63) % 100));

  // m-dd-yyyy, years 1980 to 2107.
  FUZZ_CHECK(entry.date.size() == 10 && digits(entry.date, 0, 2, true) && entry.date[2] == '-' &&
             digits(entry.date, 3, 2, false) && entry.date[5] == '-' && digits(entry.date, 6, 4, false));
  unsigned d = byteAt(buffer, 24) | byteAt(buffer, 25) << 8;
  FUZZ_CHECK(std::stoi(entry.date.substr(6)) == static_cast<int>(1980 + (d >> 9)));
  FUZZ_CHECK(std::stoi(entry.date.substr(0, 2)) == static_cast<int>((d >> 5) & 15));

  // The name up to its 0, blank-padded to twelve.
  FUZZ_CHECK(entry.name.size() == 12 && entry.name.find('\0') == Text::npos);
  Text stored = size > 30 ? buffer.substr(30) : Text();
  stored = stored.substr(0, stored.find('\0'));
  FUZZ_CHECK(entry.name.substr(0, std::min<size_t>(stored.size(), 12)) == stored.substr(0, 12));
  FUZZ_CHECK(entry.name.find_first_not_of(' ', std::min<size_t>(stored.size(), 12)) == Text::npos);
  return 0;
}
