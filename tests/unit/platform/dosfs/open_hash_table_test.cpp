// The hash table of small slots the name table keeps its lookups in.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/dosfs/open_hash_table.h"

namespace {

using namespace pc;

struct NumberSlot {
  uint32_t key = 0;  // 0: empty
  uint32_t value = 0;
  bool empty() const { return key == 0; }
  size_t hash() const { return key % 7; }  // many collisions, long runs to move back into
};

TEST(OpenHashTable, FindsWhatWasInsertedWhileOthersAreErased) {
  OpenHashTable<NumberSlot> table;
  std::map<uint32_t, uint32_t> expected;
  std::mt19937 random(9);
  auto find = [&](uint32_t key) { return table.find(key % 7, [key](const NumberSlot& s) { return s.key == key; }); };
  for (int step = 0; step < 20000; ++step) {
    uint32_t key = 1 + random() % 300;
    if (expected.count(key)) {
      ASSERT_TRUE(table.erase(key % 7, [key](const NumberSlot& s) { return s.key == key; }));
      expected.erase(key);
    } else {
      table.insert(NumberSlot{key, key * 3});
      expected[key] = key * 3;
    }
    ASSERT_EQ(table.size(), expected.size());
    if (step % 97 == 0) {
      for (uint32_t probe = 1; probe <= 300; ++probe) {
        const NumberSlot* slot = find(probe);
        ASSERT_EQ(slot != nullptr, expected.count(probe) == 1) << "step " << step << ", key " << probe;
        if (slot) {
          ASSERT_EQ(slot->value, expected[probe]);
        }
      }
    }
  }
  EXPECT_FALSE(table.erase(0, [](const NumberSlot& s) { return s.key == 1000; }));
}

}  // namespace
