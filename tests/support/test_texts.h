#pragma once
// Contents for test files: bytes that do not compress, and text that does.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

// Text nobody here wrote: the headers under /usr/include (the C library's and
// the C++ library's among them), in the order of their paths, one after the
// other, cut to `count` bytes (fewer when they hold fewer).
inline std::string systemHeaders(size_t count) {
  std::vector<std::filesystem::path> headers;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/include"))
    if (entry.is_regular_file()) headers.push_back(entry.path());
  std::sort(headers.begin(), headers.end());
  std::string out;
  for (const auto& header : headers) {
    if (out.size() >= count) break;
    std::ifstream in(header, std::ios::binary);
    out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (out.size() > count) out.resize(count);
  return out;
}

}  // namespace testing_support
