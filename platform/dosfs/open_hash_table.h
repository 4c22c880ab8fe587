#pragma once
// A hash table of small slots kept in one array: linear probing, and erasure
// by moving the slots after it back (no tombstones), so a table of hundreds of
// thousands of entries costs one allocation and one free, and a lookup
// usually one cache line. The array is sized to what it holds, not to a power
// of two: at most three quarters full, two thirds after a reserve, so a
// large table costs about 1.5 slots an entry.
//
// A Slot is trivially copyable, value-initialised when empty, and says
// `bool empty() const` and `size_t hash() const` (the same hash its lookups
// are given; its low 32 bits choose the slot). Lookups take the hash and a
// predicate that tells the slot sought.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dosfs/page_allocator.h"

namespace pc {

template <class Slot>
class OpenHashTable {
  static_assert(std::is_trivially_copyable_v<Slot>);

 public:
  size_t size() const { return count_; }

  // Room for `count` slots in all without growing.
  void reserve(size_t count) {
    if (count * 4 <= slots_.size() * 3) return;
    rehash(std::max({kMinimumSlots, count * 3 / 2 + 1, slots_.size() * 3 / 2}));
  }

  template <class Matches>
  Slot* find(size_t hash, Matches matches) {
    if (slots_.empty()) return nullptr;
    for (size_t at = home(hash);; at = next(at)) {
      Slot& slot = slots_[at];
      if (slot.empty()) return nullptr;
      if (matches(slot)) return &slot;
    }
  }
  template <class Matches>
  const Slot* find(size_t hash, Matches matches) const {
    return const_cast<OpenHashTable*>(this)->find(hash, matches);
  }

  // Adds a slot that none of the table matches; returns it where it lies
  // (valid until the next insert or erase).
  Slot& insert(const Slot& slot) {
    reserve(count_ + 1);
    ++count_;
    return place(slot);
  }

  // Adds slots that neither the table nor each other match. The places they
  // go to are fetched a few slots ahead: in a large table nearly every one is
  // a cache miss, and this way the misses overlap.
  void insertAll(std::span<const Slot> slots) {
    reserve(count_ + slots.size());
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < slots.size(); ++i) {
      if (i + kAhead < slots.size()) __builtin_prefetch(&slots_[home(slots[i + kAhead].hash())], 1);
      place(slots[i]);
    }
    count_ += slots.size();
  }

  // Takes away the slot found; false when there is none.
  template <class Matches>
  bool erase(size_t hash, Matches matches) {
    Slot* found = find(hash, matches);
    if (!found) return false;
    size_t hole = static_cast<size_t>(found - slots_.data());
    // Each slot after the hole, up to the next empty one, moves into the hole
    // when the hole lies on its way from its home slot.
    for (size_t at = next(hole); !slots_[at].empty(); at = next(at)) {
      if (distance(home(slots_[at].hash()), at) >= distance(hole, at)) {
        slots_[hole] = slots_[at];
        hole = at;
      }
    }
    slots_[hole] = Slot();
    --count_;
    return true;
  }

 private:
  static constexpr size_t kMinimumSlots = 16;

  // The slot a hash starts from: its low 32 bits scaled to the array.
  size_t home(size_t hash) const {
    return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(hash)) * slots_.size()) >> 32);
  }
  size_t next(size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
  // How many steps a probe takes from `from` to `to`.
  size_t distance(size_t from, size_t to) const { return to >= from ? to - from : to + slots_.size() - from; }

  Slot& place(const Slot& slot) {
    size_t at = home(slot.hash());
    while (!slots_[at].empty()) at = next(at);
    slots_[at] = slot;
    return slots_[at];
  }

  void rehash(size_t slotCount) {
    Slots old(slotCount);
    old.swap(slots_);
    for (const Slot& slot : old)
      if (!slot.empty()) place(slot);
  }

  using Slots = std::vector<Slot, PageAllocator<Slot>>;
  Slots slots_;
  size_t count_ = 0;
};

}  // namespace pc
