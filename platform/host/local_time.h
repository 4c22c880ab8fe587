#pragma once
// Moments named in the host's local time.
#include <ctime>

namespace pc {

// The moment a local date and time name, with daylight saving time as it was
// then (month 1 to 12, day 1 to 31); -1 where the host cannot say.
time_t localMoment(int year, int month, int day, int hour, int minute, int second);

}  // namespace pc
