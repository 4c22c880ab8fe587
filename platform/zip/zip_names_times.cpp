/*
 * Decides from a host time or name alone which optional parts an entry's records get.
 */
#include "platform/zip/zip_names_times.h"

#include <algorithm>
#include <cstdint>

#include "platform/common/utf8.h"

namespace pc::zip {

std::optional<uint32_t> extendedTimestampOf(time_t seconds) {
  // Tested before the cast, which would wrap: -1 would become 4294967295.
  if (seconds < 0 || seconds > static_cast<time_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(seconds);
}

bool takesUtf8Flag(const std::string& name) {
  bool ascii =
      std::all_of(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
  return !ascii && utf8::isValid(name);
}

}  // namespace pc::zip
