// Chunk buffers: a large one freed keeps its mapping for the next of its
// size, but not its pages past the first 256 KiB, so that the memory bound of
// a run holds however many chunks went through.
#include "platform/zip/deflate_chunks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using pc::zip::ChunkBuffer;

// How many of the pages from `from` to `to` bytes into `data` are resident.
size_t residentPages(const char* data, size_t from, size_t to) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((to - from + page - 1) / page);
  EXPECT_EQ(::mincore(const_cast<char*>(data) + from, to - from, resident.data()), 0);
  size_t count = 0;
  for (unsigned char r : resident) count += r & 1;
  return count;
}

TEST(ChunkBufferTest, AFreedLargeBufferKeepsItsMappingButGivesBackItsPagesPastTheFirst256KiB) {
  constexpr size_t kSize = 2 << 20, kKept = 256 << 10;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  ChunkBuffer first(kSize);
  ASSERT_TRUE(first.valid());
  std::memset(first.data(), 'x', kSize);
  first.setSize(kSize);
  ASSERT_EQ(residentPages(first.data(), 0, kSize), kSize / page);
  const char* pages = first.data();
  first = ChunkBuffer();

  ChunkBuffer second(kSize);
  ASSERT_TRUE(second.valid());
  EXPECT_EQ(second.data(), pages);  // the same mapping, taken again
  EXPECT_EQ(residentPages(second.data(), kKept, kSize), 0u);
  // What it holds is zeros past the kept pages, as a fresh mapping would.
  EXPECT_EQ(second.data()[kSize - 1], 0);

  // A buffer of another size gets a mapping of its own.
  ChunkBuffer other(kSize + page);
  ASSERT_TRUE(other.valid());
  EXPECT_NE(other.data(), pages);
}

}  // namespace
