/*
 * Formats a time through strftime, asking on each call which LC_TIME locale is in force to choose
 * between that locale's own patterns and fixed ones.
 */
#include "local_time_text.h"

#include <clocale>
#include <cstring>
#include <ctime>

#include "directory_entries.h"
#include "platform/common/cp437.h"

namespace browser {

namespace {

bool localeSaysNothing() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  // The prefix catches names such as "C.UTF-8".
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

Text formatted(int64_t seconds, const char* format) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return "?";
  char text[64];
  // A result too long for the buffer gives length 0, so none of the buffer is read.
  size_t length = std::strftime(text, sizeof text, format, &local);
  return pc::cp437::fromUtf8(std::string_view(text, length), kNoGlyph);
}

}  // namespace

Text localDate(int64_t seconds) { return formatted(seconds, localeSaysNothing() ? "%Y-%m-%d" : "%x"); }

Text localTime(int64_t seconds) { return formatted(seconds, localeSaysNothing() ? "%H:%M:%S" : "%X"); }

}  // namespace browser
