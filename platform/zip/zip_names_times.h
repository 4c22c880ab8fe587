#pragma once
// How a host file's name and modification time are said in a ZIP entry.
#include <ctime>
#include <cstdint>
#include <optional>
#include <string>

namespace pc::zip {

// The extended timestamp's modification time: 32 bits of UTC seconds, signed
// before 1970 and taken as unsigned after 2038 (the DOS date tells which), up
// to 2106; none outside that.
std::optional<uint32_t> extendedTimestampOf(time_t seconds);

// The UTF-8 flag goes to a name that is not ASCII and is valid UTF-8; any
// other name is stored as its bytes are.
bool takesUtf8Flag(const std::string& name);

}  // namespace pc::zip
