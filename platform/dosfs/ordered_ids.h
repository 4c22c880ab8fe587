#pragma once
// Ids (the places of a table's records) kept in the order that the caller's
// comparison of two ids gives, in blocks of at most kBlock: a listing of
// hundreds of thousands of entries costs about five bytes an entry, and an id
// goes in or out with a binary search and a shift within its block.
//
// Every call that places or finds ids takes the comparison (`less(a, b)`: a
// comes before b), a strict order under which no two ids held are equal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace pc {

class OrderedIds {
 public:
  using Id = uint32_t;
  static constexpr size_t kBlock = 512;

  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Id;
    using difference_type = std::ptrdiff_t;
    using pointer = const Id*;
    using reference = Id;
    iterator() = default;
    Id operator*() const { return (*blocks_)[block_][index_]; }
    iterator& operator++() {
      if (++index_ == (*blocks_)[block_].size()) {
        ++block_;
        index_ = 0;
      }
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    iterator& operator--() {
      if (index_ == 0)
        index_ = (*blocks_)[--block_].size() - 1;
      else
        --index_;
      return *this;
    }
    iterator operator--(int) {
      iterator before = *this;
      --*this;
      return before;
    }
    bool operator==(const iterator& other) const { return block_ == other.block_ && index_ == other.index_; }

   private:
    friend class OrderedIds;
    iterator(const std::vector<std::vector<Id>>* blocks, size_t block, size_t index)
        : blocks_(blocks), block_(block), index_(index) {}
    const std::vector<std::vector<Id>>* blocks_ = nullptr;
    size_t block_ = 0;
    size_t index_ = 0;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() const { return iterator(&blocks_, 0, 0); }
  iterator end() const { return iterator(&blocks_, blocks_.size(), 0); }

  // Adds one id, not held yet.
  template <class Less>
  void insert(Id id, Less less) {
    if (blocks_.empty()) blocks_.emplace_back();
    size_t block = blockFor(id, less);
    if (block == blocks_.size()) --block;  // after every id held: at the end of the last block
    std::vector<Id>& ids = blocks_[block];
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id, less), id);
    ++size_;
    if (ids.size() > kBlock) split(block);
  }

  // Adds ids in order, none of them held yet. Many at once (a directory read
  // for the first time) are merged with the ids held into new blocks.
  template <class Less>
  void insert(std::span<const Id> sorted, Less less) {
    if (sorted.size() < size_ / 8 + 1 && !blocks_.empty()) {
      for (Id id : sorted) insert(id, less);
      return;
    }
    std::vector<std::vector<Id>> merged;
    std::vector<Id> block;
    auto put = [&](Id id) {
      block.push_back(id);
      if (block.size() == kFilled) {
        merged.push_back(std::move(block));
        block = std::vector<Id>();
      }
    };
    auto next = sorted.begin();
    for (const std::vector<Id>& held : blocks_)
      for (Id id : held) {
        for (; next != sorted.end() && less(*next, id); ++next) put(*next);
        put(id);
      }
    for (; next != sorted.end(); ++next) put(*next);
    if (!block.empty()) merged.push_back(std::move(block));
    blocks_.swap(merged);
    size_ += sorted.size();
  }

  // Takes an id away; false when it is not held.
  template <class Less>
  bool erase(Id id, Less less) {
    const size_t block = blockFor(id, less);
    if (block == blocks_.size()) return false;
    std::vector<Id>& ids = blocks_[block];
    auto at = std::lower_bound(ids.begin(), ids.end(), id, less);
    if (at == ids.end() || *at != id) return false;
    ids.erase(at);
    --size_;
    if (ids.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    return true;
  }

 private:
  // Blocks made in one go are three quarters full, so that ids added later
  // rarely split one.
  static constexpr size_t kFilled = kBlock * 3 / 4;

  // The first block whose last id does not come before `id`; the number of
  // blocks when every id held comes before it.
  template <class Less>
  size_t blockFor(Id id, Less less) const {
    auto block = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<Id>& ids) { return !ids.empty() && less(ids.back(), id); });
    return static_cast<size_t>(block - blocks_.begin());
  }

  void split(size_t block) {
    std::vector<Id>& full = blocks_[block];
    std::vector<Id> upper(full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2), full.end());
    full.resize(full.size() / 2);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
  }

  std::vector<std::vector<Id>> blocks_;
  size_t size_ = 0;
};

}  // namespace pc
