// Work in parts side by side: every part runs once and is done on return,
// the parts stay within the threads a run may use, and a sort in parts puts
// the items in the order one sort gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "platform/host/parallel_parts.h"
#include "platform/host/parallel_sort.h"
#include "thread_count.h"

namespace {

using namespace pc;

TEST(ParallelParts, EveryPartRunsOnceAndIsDoneOnReturn) {
  for (unsigned parts : {0u, 1u, 2u, 3u, 8u, 9u}) {
    std::vector<std::atomic<int>> runs(parts);
    runInParts(parts, [&](unsigned part) {
      for (int i = 0; i < 1000; ++i) runs[part].fetch_add(1);
    });
    for (unsigned part = 0; part < parts; ++part)
      EXPECT_EQ(runs[part].load(), 1000) << parts << " parts, part " << part;
  }
}

TEST(ParallelParts, AsManyPartsAsTheThreadsAndTheWorkAllow) {
  struct Case {
    unsigned threads;
    size_t count, leastPerPart;
    unsigned parts;
  };
  for (const Case& c : {Case{1, 1000000, 100, 1}, Case{3, 1000000, 100, 3}, Case{16, 1000000, 100, 8},
                        Case{16, 250, 100, 2}, Case{16, 50, 100, 1}, Case{16, 0, 100, 1}}) {
    testing_support::ThreadCount threads(c.threads);
    EXPECT_EQ(partsFor(c.count, c.leastPerPart), c.parts) << c.threads << " threads, " << c.count << " items";
  }
}

TEST(ParallelParts, SortInPartsGivesTheOrderOfOneSort) {
  // Distinct keys, many equal ones (a part may get nothing, or everything),
  // and keys in order already; each item carries where it came from, so the
  // same keys in another arrangement would show.
  std::mt19937 random(7);
  struct Case {
    const char* what;
    uint32_t distinctKeys;  // 0: the keys in order
  };
  for (const Case& c : {Case{"random", 1u << 30}, Case{"few keys", 3}, Case{"one key", 1}, Case{"in order", 0}}) {
    std::vector<std::pair<uint32_t, uint32_t>> items(50000);
    for (uint32_t i = 0; i < items.size(); ++i)
      items[i] = {c.distinctKeys == 0 ? i : static_cast<uint32_t>(random() % c.distinctKeys), i};
    std::vector<std::pair<uint32_t, uint32_t>> expected = items;
    std::sort(expected.begin(), expected.end());
    for (unsigned parts : {1u, 2u, 3u, 8u}) {
      std::vector<std::pair<uint32_t, uint32_t>> sorted = items;
      sortInParts(sorted, parts, std::less<>(), [](auto* first, auto* last) { std::sort(first, last); });
      EXPECT_EQ(sorted, expected) << c.what << ", " << parts << " parts";
    }
  }
}

}  // namespace
