// Ids kept in an order of the caller's, in blocks: the same sequence as an
// ordered set of them, through insertions one at a time and many at once,
// removals and walks both ways.
#include "platform/dosfs/ordered_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

using pc::OrderedIds;
using Id = OrderedIds::Id;

// The order: by a key of each id, the keys a shuffled permutation.
struct ByKey {
  const std::vector<uint32_t>* keys;
  bool operator()(Id a, Id b) const { return (*keys)[a] < (*keys)[b]; }
};

void expectSame(const OrderedIds& ids, const std::set<Id, ByKey>& expected, const char* when) {
  ASSERT_EQ(ids.size(), expected.size()) << when;
  ASSERT_EQ(ids.empty(), expected.empty()) << when;
  ASSERT_TRUE(std::equal(ids.begin(), ids.end(), expected.begin(), expected.end())) << when;
  std::vector<Id> backwards;
  for (auto at = ids.end(); at != ids.begin();) backwards.push_back(*--at);
  ASSERT_TRUE(std::equal(backwards.begin(), backwards.end(), expected.rbegin(), expected.rend())) << when;
}

TEST(OrderedIds, KeepsTheOrderOfASetThroughInsertionsAndRemovals) {
  constexpr Id kIds = 20000;
  std::vector<uint32_t> keys(kIds);
  std::iota(keys.begin(), keys.end(), 0u);
  std::mt19937 random(21);
  std::shuffle(keys.begin(), keys.end(), random);
  const ByKey less{&keys};
  OrderedIds ids;
  std::set<Id, ByKey> expected(less);
  expectSame(ids, expected, "empty");
  EXPECT_FALSE(ids.erase(7, less));

  // Many at once into nothing, then runs of neighbours that split blocks,
  // then single ones anywhere, and removals.
  std::vector<Id> first;
  for (Id id = 0; id < kIds; id += 3) first.push_back(id);
  std::sort(first.begin(), first.end(), less);
  ids.insert(std::span<const Id>(first), less);
  expected.insert(first.begin(), first.end());
  expectSame(ids, expected, "many at once");

  std::vector<Id> byKey(kIds);  // the id of each key
  for (Id id = 0; id < kIds; ++id) byKey[keys[id]] = id;
  for (uint32_t key = 5000; key < 6500; ++key) {
    Id id = byKey[key];
    if (expected.insert(id).second) ids.insert(id, less);
  }
  expectSame(ids, expected, "a run of neighbours");

  for (int step = 0; step < 30000; ++step) {
    Id id = random() % kIds;
    bool held = expected.count(id) == 1;
    if (held) {
      ASSERT_TRUE(ids.erase(id, less));
      expected.erase(id);
    } else if (step % 5 == 0) {
      ASSERT_FALSE(ids.erase(id, less)) << "not held";
    } else {
      ids.insert(id, less);
      expected.insert(id);
    }
    if (step % 1000 == 0) expectSame(ids, expected, "one at a time");
  }
  expectSame(ids, expected, "one at a time");

  // A few at once go in one by one, many at once are merged.
  for (size_t count : {size_t{5}, size_t{4000}}) {
    std::vector<Id> more;
    for (Id id = 0; id < kIds && more.size() < count; ++id)
      if (!expected.count(id) && random() % 2) more.push_back(id);
    std::sort(more.begin(), more.end(), less);
    ids.insert(std::span<const Id>(more), less);
    expected.insert(more.begin(), more.end());
    expectSame(ids, expected, count == 5 ? "a few at once" : "many at once among others");
  }

  for (Id id : std::vector<Id>(expected.begin(), expected.end())) {
    ASSERT_TRUE(ids.erase(id, less));
    expected.erase(id);
  }
  expectSame(ids, expected, "all removed");
}

}  // namespace
