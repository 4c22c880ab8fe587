#pragma once
// The byte order of many strings that hold no zero byte, such as the names
// of a large directory, which often share long beginnings: sorted sixteen bytes
// at a time, each group of equal beginnings then by its next sixteen, so
// the work goes mostly on integers held side by side rather than on string
// compares that walk the shared beginnings again and again.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// The positions of `texts` in byte order (equal texts in any order).
std::vector<uint32_t> byteOrder(const std::vector<std::string_view>& texts);

}  // namespace pc
