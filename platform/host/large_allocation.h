#pragma once
// Room for large arrays (the tables of a directory of hundreds of thousands
// of entries) in pages of 2 MiB where the host allows them: first touches
// then cost one page fault for each 2 MiB instead of one for each 4 KiB, a
// sixth of the CPU time it takes to read such a directory. Smaller arrays come
// from the heap as usual. An allocator for standard containers.
#include <cstddef>
#include <new>

namespace pc {

namespace large_allocation {

// From this size on, room comes from the kernel whole, on 2 MiB boundaries.
constexpr size_t kThreshold = 2u << 20;

void* allocate(size_t bytes);
void release(void* at, size_t bytes) noexcept;

}  // namespace large_allocation

template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(large_allocation::allocate(count * sizeof(T)));
  }
  void deallocate(T* at, size_t count) noexcept { large_allocation::release(at, count * sizeof(T)); }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace pc
