#pragma once
// Room for the nodes of one node-based container (the listing's tree): nodes
// of one size are carved in turn from blocks that never move, a node given
// back is kept for the next one taken, and the blocks are freed together at
// the end. Neither taking nor giving back a node looks anything up, and a
// tree of hundreds of thousands of nodes is given back with its blocks.
// Room of any other size comes from the heap as usual.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <vector>

#include "platform/host/large_allocation.h"

namespace pc {

class NodePool final : public std::pmr::memory_resource {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // The bytes of the blocks taken so far.
  size_t blockBytes() const { return blockBytes_; }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  // Blocks double from 4 KiB to 2 MiB, as the name arena's.
  static constexpr size_t kFirstBlock = 4 * 1024;
  static constexpr size_t kLargestBlock = large_allocation::kThreshold;

  struct Release {
    size_t size;
    void operator()(std::byte* at) const noexcept { large_allocation::release(at, size); }
  };
  using Block = std::unique_ptr<std::byte[], Release>;

  bool isNode(size_t bytes, size_t alignment) const {
    return bytes == nodeSize_ && alignment <= alignof(std::max_align_t);
  }

  void* do_allocate(size_t bytes, size_t alignment) override {
    if (nodeSize_ == 0 && alignment <= alignof(std::max_align_t))  // the first size taken is the nodes'
      nodeSize_ = std::max(bytes, sizeof(FreeNode));
    if (!isNode(bytes, alignment)) return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    if (FreeNode* reused = free_) {
      free_ = reused->next;
      return reused;
    }
    if (room_ < stride()) grow();
    void* at = next_;
    next_ += stride();
    room_ -= stride();
    return at;
  }

  void do_deallocate(void* at, size_t bytes, size_t alignment) override {
    if (!isNode(bytes, alignment)) return std::pmr::new_delete_resource()->deallocate(at, bytes, alignment);
    free_ = new (at) FreeNode{free_};
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // Each node starts on a boundary any node may need.
  size_t stride() const {
    constexpr size_t kAlign = alignof(std::max_align_t);
    return (nodeSize_ + kAlign - 1) / kAlign * kAlign;
  }

  void grow() {
    nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
    const size_t size = std::max(nextBlock_, stride());
    blocks_.push_back(Block(static_cast<std::byte*>(large_allocation::allocate(size)), Release{size}));
    next_ = blocks_.back().get();
    room_ = size;
    blockBytes_ += size;
  }

  size_t nodeSize_ = 0;
  FreeNode* free_ = nullptr;
  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  size_t room_ = 0;
  size_t blockBytes_ = 0;
  size_t nextBlock_ = kFirstBlock / 2;
};

}  // namespace pc
