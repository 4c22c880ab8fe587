#pragma once
// How a host file's name and modification time are said in a ZIP entry.
#include <ctime>
#include <cstdint>
#include <optional>
#include <string>

namespace pc::zip {

// The extended timestamp's modification time: 32 bits of UTC seconds from
// 1970 to 2106, unsigned (unzip takes a value past 2038 as such when the DOS
// date is past 2038 too); none outside that. A time before 1970 written as a
// signed value would be read by 7-Zip and libarchive as one after 2038, and
// is passed over by unzip, so the DOS date (held to 1980) says it alone.
std::optional<uint32_t> extendedTimestampOf(time_t seconds);

// The UTF-8 flag goes to a name that is not ASCII and is valid UTF-8; any
// other name is stored as its bytes are.
bool takesUtf8Flag(const std::string& name);

}  // namespace pc::zip
