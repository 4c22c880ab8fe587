#pragma once
// Room for the arrays of a large directory's tables straight from the kernel,
// in pages of 4 KiB, from 1 MiB on: each is given back whole when it is
// freed, so the arrays made and freed while a directory is named leave no
// room behind in the heap, and each costs what it holds rather than whole
// huge pages of 2 MiB. Smaller arrays come from the heap as usual. An
// allocator for standard containers.
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pc {

template <class T>
struct PageAllocator {
  using value_type = T;
  static constexpr size_t kFromKernel = 1024 * 1024;

  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = count * sizeof(T);
    void* at = nullptr;
    if (bytes < kFromKernel) {
      at = std::malloc(bytes == 0 ? 1 : bytes);
      if (!at) throw std::bad_alloc();
    } else {
      // Its pages are made at once: one call instead of a fault for each.
      at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (at == MAP_FAILED) throw std::bad_alloc();
    }
    return static_cast<T*>(at);
  }
  void deallocate(T* at, size_t count) noexcept {
    const size_t bytes = count * sizeof(T);
    if (bytes < kFromKernel)
      std::free(at);
    else
      ::munmap(at, bytes);
  }
  template <class U>
  bool operator==(const PageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace pc
