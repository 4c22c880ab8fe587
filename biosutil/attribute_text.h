#pragma once
// The six-character attribute text of BIOSUTIL: "R", "H", "S", "V", "D", "A"
// for the bits 1, 2, 4, 8, 16, 32 of an attribute byte, "_" for a clear bit.
#include "biosutil.h"

namespace lxorb {

Text attributeText(int attributes);

}  // namespace lxorb
