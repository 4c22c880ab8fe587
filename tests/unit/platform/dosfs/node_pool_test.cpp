// The pool behind the listing's tree: a tree on it holds what a tree on the
// heap holds, nodes given back are taken again before any new block, and
// room of another size is the heap's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <random>
#include <set>
#include <vector>

#include "platform/dosfs/node_pool.h"

namespace {

using pc::NodePool;

TEST(NodePool, ATreeOnItHoldsWhatATreeOnTheHeapHolds) {
  NodePool pool;
  std::pmr::set<uint32_t> pooled(&pool);
  std::set<uint32_t> expected;
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    uint32_t value = random() % 50000;
    if (random() % 3 == 0) {
      pooled.erase(value);
      expected.erase(value);
    } else {
      pooled.insert(value);
      expected.insert(value);
    }
  }
  EXPECT_TRUE(std::equal(pooled.begin(), pooled.end(), expected.begin(), expected.end()));
}

TEST(NodePool, NodesGivenBackAreTakenAgainBeforeANewBlock) {
  NodePool pool;
  {
    std::pmr::set<int> tree(&pool);
    for (int i = 0; i < 10000; ++i) tree.insert(i);
  }
  const size_t afterFirstTree = pool.blockBytes();
  EXPECT_GT(afterFirstTree, 0u);
  // The same number of nodes again, and again after a churn of inserts and
  // erases: no block more.
  for (int round = 0; round < 3; ++round) {
    std::pmr::set<int> tree(&pool);
    for (int i = 0; i < 10000; ++i) tree.insert(i);
    for (int i = 0; i < 10000; i += 2) tree.erase(i);
    for (int i = 0; i < 10000; i += 2) tree.insert(-i - 1);
  }
  EXPECT_EQ(pool.blockBytes(), afterFirstTree);
}

TEST(NodePool, RoomOfAnotherSizeIsTheHeaps) {
  NodePool pool;
  std::pmr::set<int> tree(&pool);
  tree.insert(1);
  const size_t blocks = pool.blockBytes();
  std::pmr::vector<int> other(&pool);
  for (int i = 0; i < 100000; ++i) other.push_back(i);  // sizes that are no node's
  EXPECT_EQ(pool.blockBytes(), blocks);
  EXPECT_EQ(other[99999], 99999);
  EXPECT_EQ(*tree.begin(), 1);
}

}  // namespace
