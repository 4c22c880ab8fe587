#include "platform/zip/zip_names_times.h"

#include <algorithm>
#include <climits>

#include "platform/common/utf8.h"

namespace pc::zip {

DosStamp dosStampOf(time_t seconds) {
  struct tm local {};
  if (!::localtime_r(&seconds, &local)) return {0, (1 << 5) | 1};
  int year = local.tm_year + 1900;
  if (year < 1980) return {0, (1 << 5) | 1};                                           // 1980-01-01 00:00:00
  if (year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};  // 2107-12-31 23:59:58
  DosStamp stamp;
  stamp.time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | std::min(local.tm_sec, 59) / 2);
  stamp.date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return stamp;
}

std::optional<uint32_t> extendedTimestampOf(time_t seconds) {
  if (seconds < INT32_MIN || seconds > static_cast<time_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(seconds);
}

bool takesUtf8Flag(const std::string& name) {
  bool ascii =
      std::all_of(name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
  return !ascii && utf8::isValid(name);
}

}  // namespace pc::zip
