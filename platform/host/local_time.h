#pragma once
// Moments named in the host's local time, and host times in DOS's packed form.
#include <cstdint>
#include <ctime>

namespace pc {

// The moment a local date and time name, with daylight saving time as it was
// then (month 1 to 12, day 1 to 31); -1 where the host cannot say.
time_t localMoment(int year, int month, int day, int hour, int minute, int second);

// A date and time as DOS packs them: in directory entries, in ZIP headers.
struct DosTimestamp {
  uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  bool operator==(const DosTimestamp&) const = default;
};

// The host time in local time, packed; held to 1980-01-01 00:00:00 and
// 2107-12-31 23:59:58.
DosTimestamp dosTimestamp(time_t seconds);

}  // namespace pc
