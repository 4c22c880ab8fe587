#include "platform/host/large_allocation.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace pc::large_allocation {

namespace {

constexpr size_t kHugePage = 2u << 20;

size_t roundedUp(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* allocate(size_t bytes) {
  if (bytes < kThreshold) {
    if (void* at = std::malloc(bytes == 0 ? 1 : bytes)) return at;
    throw std::bad_alloc();
  }
  // One huge page more than needed, so a 2 MiB boundary lies within; the
  // parts before and after it go back at once.
  size_t size = roundedUp(bytes);
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  size_t after = start + size + kHugePage - (aligned + size);
  if (after > 0) ::munmap(reinterpret_cast<void*>(aligned + size), after);
  // Only advice: where the host has no such pages, or gives them anyway,
  // nothing changes.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void release(void* at, size_t bytes) noexcept {
  if (!at) return;
  if (bytes < kThreshold)
    std::free(at);
  else
    ::munmap(at, roundedUp(bytes));
}

}  // namespace pc::large_allocation
