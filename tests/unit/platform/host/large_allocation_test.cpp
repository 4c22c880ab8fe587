// Room for large arrays: every size around the threshold holds what is
// written to it, the large ones start on a 2 MiB boundary, and containers
// grow and shrink through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/large_allocation.h"

namespace {

using namespace pc;

TEST(LargeAllocation, HoldsWhatIsWrittenAtEverySize) {
  constexpr size_t kThreshold = large_allocation::kThreshold;
  for (size_t bytes : {size_t{0}, size_t{1}, kThreshold - 1, kThreshold, kThreshold + 1, 3 * kThreshold + 5}) {
    SCOPED_TRACE(bytes);
    auto* at = static_cast<unsigned char*>(large_allocation::allocate(bytes));
    ASSERT_NE(at, nullptr);
    if (bytes >= kThreshold) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % (2u << 20), 0u);
    }
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(i * 7);
    size_t wrong = 0;
    for (size_t i = 0; i < bytes; ++i) wrong += at[i] != static_cast<unsigned char>(i * 7);
    EXPECT_EQ(wrong, 0u);
    large_allocation::release(at, bytes);
  }
}

TEST(LargeAllocation, AVectorGrowsAcrossTheThresholdAndBack) {
  std::vector<uint64_t, LargeAllocator<uint64_t>> numbers;
  const size_t count = 3 * large_allocation::kThreshold / sizeof(uint64_t);
  for (size_t i = 0; i < count; ++i) numbers.push_back(i * i);
  for (size_t i = 0; i < count; i += 4099) ASSERT_EQ(numbers[i], i * i);
  numbers.resize(10);
  numbers.shrink_to_fit();
  EXPECT_EQ(numbers[9], 81u);
}

}  // namespace
