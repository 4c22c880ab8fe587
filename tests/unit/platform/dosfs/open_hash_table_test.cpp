// The hash table of small slots the name table keeps its lookups in.
#include "platform/dosfs/open_hash_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using namespace pc;

// Keys that share a few homes, so that runs are long and erasure must move
// slots back into the holes: homes spread over the table, or all at its end,
// so that every run wraps around to its start.
enum class Homes { Spread, AtTheEnd };

template <Homes homes>
struct NumberSlot {
  uint32_t key = 0;  // 0: empty
  uint32_t value = 0;
  bool empty() const { return key == 0; }
  size_t hash() const { return homes == Homes::Spread ? (key % 7) * 0x24924924u : 0xFFFFFFFFu - key % 3; }
};

template <Homes homes>
void insertAndEraseAtRandom(unsigned seed) {
  using Slot = NumberSlot<homes>;
  OpenHashTable<Slot> table;
  std::map<uint32_t, uint32_t> expected;
  std::mt19937 random(seed);
  auto hashOf = [](uint32_t key) { return Slot{key, 0}.hash(); };
  auto find = [&](uint32_t key) { return table.find(hashOf(key), [key](const Slot& s) { return s.key == key; }); };
  for (int step = 0; step < 20000; ++step) {
    uint32_t key = 1 + random() % 300;
    if (expected.count(key)) {
      ASSERT_TRUE(table.erase(hashOf(key), [key](const Slot& s) { return s.key == key; }));
      expected.erase(key);
    } else if (step % 3 == 0) {
      table.insertAll(std::vector<Slot>{Slot{key, key * 3}});
      expected[key] = key * 3;
    } else {
      table.insert(Slot{key, key * 3});
      expected[key] = key * 3;
    }
    ASSERT_EQ(table.size(), expected.size());
    if (step % 97 == 0) {
      for (uint32_t probe = 1; probe <= 300; ++probe) {
        const Slot* slot = find(probe);
        ASSERT_EQ(slot != nullptr, expected.count(probe) == 1) << "step " << step << ", key " << probe;
        if (slot) {
          ASSERT_EQ(slot->value, expected[probe]);
        }
      }
    }
  }
  EXPECT_FALSE(table.erase(hashOf(1000), [](const Slot& s) { return s.key == 1000; }));
}

TEST(OpenHashTable, FindsWhatWasInsertedWhileOthersAreErased) {
  {
    SCOPED_TRACE("homes spread");
    insertAndEraseAtRandom<Homes::Spread>(9);
  }
  {
    SCOPED_TRACE("runs that wrap");
    insertAndEraseAtRandom<Homes::AtTheEnd>(11);
  }
}

TEST(OpenHashTable, GrowsPastWhatWasReservedAndKeepsEverySlot) {
  struct KeySlot {
    uint32_t key = 0;
    bool empty() const { return key == 0; }
    size_t hash() const { return key * 0x9E3779B9u; }
  };
  OpenHashTable<KeySlot> table;
  table.reserve(100);
  std::vector<KeySlot> many;
  for (uint32_t key = 1; key <= 5000; ++key) {
    if (key % 2)
      table.insert(KeySlot{key});
    else
      many.push_back(KeySlot{key});
  }
  table.insertAll(many);
  ASSERT_EQ(table.size(), 5000u);
  for (uint32_t key = 1; key <= 5001; ++key)
    EXPECT_EQ(table.find(KeySlot{key}.hash(), [key](const KeySlot& s) { return s.key == key; }) != nullptr, key <= 5000)
        << key;
}

}  // namespace
