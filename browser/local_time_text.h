#pragma once
// Dates and times of host files as the user's locale writes them (LC_TIME,
// taken from the environment when the program starts). The C and POSIX
// locales say nothing of the user: they get the ISO 8601 date.
#include <cstdint>

#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// In code page 437, with the marker where it has no glyph.
Text localDate(int64_t seconds);
Text localTime(int64_t seconds);

}  // namespace browser
