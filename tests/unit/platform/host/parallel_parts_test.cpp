// Work in parts side by side: every part runs once and is done on return,
// and the parts stay within the threads a run may use.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/host/parallel_parts.h"
#include "thread_count.h"

namespace {

using namespace pc;

TEST(ParallelParts, EveryPartRunsOnceAndIsDoneOnReturn) {
  for (unsigned parts : {0u, 1u, 2u, 3u, 8u, 9u}) {
    std::vector<std::atomic<int>> runs(parts);
    runInParts(parts, [&](unsigned part) {
      for (int i = 0; i < 1000; ++i) runs[part].fetch_add(1);
    });
    for (unsigned part = 0; part < parts; ++part) EXPECT_EQ(runs[part].load(), 1000) << parts << " parts, part " << part;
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

}  // namespace
