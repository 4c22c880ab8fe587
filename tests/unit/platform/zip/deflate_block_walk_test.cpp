// The walk over a deflate stream's blocks, against zlib's inflate stopping at
// every block boundary, on streams libdeflate makes from real files at every
// level (stored, fixed and dynamic blocks), and on streams that are not whole.
#include "platform/zip/deflate_block_walk.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_texts.h"

namespace {

using pc::zip::StreamShape;
using pc::zip::walkDeflateStream;

// zlib's answer: inflate stops after each block header's predecessor; the
// last stop before the end is where the last block begins.
std::optional<StreamShape> shapeByInflate(const std::string& stream) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  std::vector<unsigned char> scratch(1 << 16);
  z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  StreamShape shape;
  int padding = -1, result;
  for (;;) {
    z.next_out = scratch.data();
    z.avail_out = static_cast<uInt>(scratch.size());
    result = inflate(&z, Z_BLOCK);
    if (result != Z_OK) break;
    if (z.data_type & 128) {
      if (z.data_type & 64)
        padding = z.data_type & 7;
      else
        shape.lastBlockBit =
            static_cast<uint64_t>(z.next_in - reinterpret_cast<const unsigned char*>(stream.data())) * 8 -
            static_cast<unsigned>(z.data_type & 7);
    }
  }
  bool whole = result == Z_STREAM_END && z.avail_in == 0 && padding >= 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  shape.paddingBits = static_cast<unsigned>(padding);
  return shape;
}

std::optional<StreamShape> walked(const std::string& stream) {
  return walkDeflateStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
}

std::string deflated(const std::string& data, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::string out(libdeflate_deflate_compress_bound(compressor, data.size()), '\0');
  out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// Files nobody here wrote: headers, and this test's own program.
std::vector<std::string> realFiles() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/include"))
    if (entry.is_regular_file() && entry.file_size() > 4096) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  paths.resize(std::min<size_t>(paths.size(), 12));
  paths.push_back("/proc/self/exe");
  std::vector<std::string> contents;
  for (const auto& path : paths) contents.push_back(testing_support::TempDir::read(path));
  return contents;
}

TEST(DeflateBlockWalkTest, FindsTheLastBlockWhereInflateDoes) {
  std::vector<std::string> inputs = realFiles();
  ASSERT_GE(inputs.size(), 2u);
  inputs.push_back("x");
  inputs.push_back(testing_support::randomBytes(70000, 7));  // stored blocks at level 0, and none shrink
  size_t streams = 0;
  for (const std::string& file : inputs) {
    for (size_t piece : {size_t{1} << 20, size_t{100000}, size_t{700}}) {
      const std::string data = file.substr(file.size() / 3, piece);
      for (int level : {0, 1, 6, 12}) {
        SCOPED_TRACE(testing::Message() << data.size() << " bytes at level " << level);
        const std::string stream = deflated(data, level);
        if (stream.empty()) continue;
        std::optional<StreamShape> expected = shapeByInflate(stream), got = walked(stream);
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->lastBlockBit, expected->lastBlockBit);
        EXPECT_EQ(got->paddingBits, expected->paddingBits);
        ++streams;
      }
    }
  }
  EXPECT_GT(streams, 100u);
}

TEST(DeflateBlockWalkTest, RefusesWhatIsNotOneWholeStream) {
  const std::string text = testing_support::plainText(300000);
  const std::string stream = deflated(text, 6);
  const std::string stored = deflated(text.substr(0, 1000), 0);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"cut short", stream.substr(0, stream.size() - 1)},
      {"cut in the middle", stream.substr(0, stream.size() / 2)},
      {"a byte after the end", stream + '\0'},
      {"a stored block cut short", stored.substr(0, stored.size() - 1)},
      {"block type 3", std::string(1, '\x07')},
      {"a stored block whose length check fails", std::string("\x01\x04\x00\x00\x00", 5) + "abcd"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(walked(bytes).has_value());
    EXPECT_FALSE(shapeByInflate(bytes).has_value());  // zlib agrees it is no whole stream
  }
  // A real stream with each of its bits flipped in turn: whenever zlib takes
  // the result for a whole stream, the walk finds the same last block.
  const std::string header = realFiles().front().substr(0, 6000);
  const std::string real = deflated(header, 6);
  size_t whole = 0;
  for (size_t bit = 0; bit < real.size() * 8; ++bit) {
    std::string flipped = real;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    std::optional<StreamShape> expected = shapeByInflate(flipped);
    if (!expected) continue;
    ++whole;
    std::optional<StreamShape> got = walked(flipped);
    ASSERT_TRUE(got.has_value()) << "bit " << bit;
    EXPECT_EQ(got->lastBlockBit, expected->lastBlockBit) << "bit " << bit;
    EXPECT_EQ(got->paddingBits, expected->paddingBits) << "bit " << bit;
  }
  EXPECT_GT(whole, 0u);
}

}  // namespace
