#pragma once
// Work split into parts that run side by side on worker threads: the sort of
// a large directory's names, and what is worked out for each of them.
#include <cstddef>
#include <functional>
#include <utility>

namespace pc {

// How many parts work on `count` items is best split into: one per thread
// a run may use (threadsToUse()), at most eight, each of at least
// `leastPerPart` items; one for small work.
unsigned partsFor(size_t count, size_t leastPerPart);

// The items [first, last) of one of `parts` near-equal slices of `count`.
inline std::pair<size_t, size_t> partRange(size_t count, unsigned parts, unsigned part) {
  return {part * count / parts, (part + 1) * count / parts};
}

// Runs body(part) for each part from 0 to parts - 1, each on a thread of its
// own (the calling thread takes part 0, and any part whose thread cannot
// start), and returns when all are done. `body` must not throw.
void runInParts(unsigned parts, const std::function<void(unsigned part)>& body);

}  // namespace pc
