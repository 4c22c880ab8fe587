#pragma once
// Contents for test files: bytes that do not compress, and text that does.
#include <random>
#include <string>

namespace testing_support {

inline std::string randomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(generator());
  return out;
}

// Numbered lines of plain text, cut to `count` bytes.
inline std::string plainText(size_t count) {
  std::string out;
  for (int line = 0; out.size() < count; ++line) out += "line " + std::to_string(line) + " of a plain text file\n";
  out.resize(count);
  return out;
}

}  // namespace testing_support
