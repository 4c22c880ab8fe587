/*
 * Makes hidden names for partial archives and recognises them by form alone.
 */
#include "platform/host/temporary_names.h"

#include <algorithm>

namespace pc {

namespace {

constexpr std::string_view kMark = ".lx_orb-partial";

}  // namespace

std::string temporaryNameFor(const std::string& name, int attempt) {
  // At most 216 bytes before any attempt number, within the 255 that Linux file systems commonly
  // allow.
  std::string out = "." + name.substr(0, 200) + std::string(kMark);
  return attempt == 0 ? out : out + "-" + std::to_string(attempt);
}

bool isTemporaryName(std::string_view name) {
  if (name.size() <= 1 + kMark.size() || name[0] != '.') return false;
  size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  std::string_view rest = name.substr(mark + kMark.size());
  if (rest.empty()) return true;
  // Attempt 0 adds no suffix, so "-2" matches but "-0" and "-02" do not.
  return rest.size() > 1 && rest[0] == '-' && rest[1] != '0' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace pc
