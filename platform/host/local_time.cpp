/*
 * Turns local calendar fields into a time_t and a time_t into packed DOS fields, leaving time zone
 * rules to the C library.
 */
#include "platform/host/local_time.h"

#include <algorithm>

namespace pc {

time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Negative makes mktime work out whether daylight saving time applied; the zero from the
  // initialiser would assert standard time.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

DosTimestamp dosTimestamp(time_t seconds) {
  constexpr DosTimestamp kEarliest{0, (1 << 5) | 1};                                         // 1980-01-01 00:00:00
  constexpr DosTimestamp kLatest{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};  // 2107-12-31 23:59:58
  struct tm local {};
  if (!::localtime_r(&seconds, &local)) return seconds < 0 ? kEarliest : kLatest;
  int year = local.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  DosTimestamp out;
  // A leap second, 60, would pack as 30, beyond the 29 that stands for 58 seconds.
  out.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
  out.date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return out;
}

}  // namespace pc
