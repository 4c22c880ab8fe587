#pragma once
// A sort in parts that run side by side: items sampled evenly tell where the
// parts begin, every item goes to its part, and each part is sorted on its
// own thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/parallel_parts.h"

namespace pc {

// Sorts `items` by `less` in `parts` parts (at most 255);
// sortPart(first, last) sorts one part's items in place by the same order.
template <class T, class Allocator, class Less, class SortPart>
void sortInParts(std::vector<T, Allocator>& items, unsigned parts, Less less, SortPart sortPart) {
  const size_t count = items.size();
  if (parts <= 1 || count < 2 * static_cast<size_t>(parts)) {
    sortPart(items.data(), items.data() + count);
    return;
  }
  const size_t samples = 64 * static_cast<size_t>(parts);
  std::vector<T> sample;
  sample.reserve(samples);
  for (size_t i = 0; i < samples; ++i) sample.push_back(items[i * count / samples]);
  std::sort(sample.begin(), sample.end(), less);
  std::vector<T> bounds;  // the first item of each part after the first
  for (unsigned part = 1; part < parts; ++part) bounds.push_back(sample[part * samples / parts]);

  // Each slice of the items finds the part of each of its items, and counts them.
  std::vector<uint8_t> partOf(count);
  std::vector<std::vector<size_t>> counted(parts, std::vector<size_t>(parts, 0));
  runInParts(parts, [&](unsigned index) {
    auto [first, last] = partRange(count, parts, index);
    for (size_t i = first; i < last; ++i) {
      auto part = static_cast<uint8_t>(std::upper_bound(bounds.begin(), bounds.end(), items[i], less) - bounds.begin());
      partOf[i] = part;
      ++counted[index][part];
    }
  });
  // Where each slice puts the items of each part, and where the parts begin.
  std::vector<size_t> partStart(parts + 1, 0);
  std::vector<std::vector<size_t>> next(parts, std::vector<size_t>(parts, 0));
  size_t at = 0;
  for (unsigned part = 0; part < parts; ++part) {
    partStart[part] = at;
    for (unsigned index = 0; index < parts; ++index) {
      next[index][part] = at;
      at += counted[index][part];
    }
  }
  partStart[parts] = at;
  std::vector<T, Allocator> spread(count);
  runInParts(parts, [&](unsigned index) {
    auto [first, last] = partRange(count, parts, index);
    for (size_t i = first; i < last; ++i) spread[next[index][partOf[i]]++] = items[i];
  });
  runInParts(parts,
             [&](unsigned part) { sortPart(spread.data() + partStart[part], spread.data() + partStart[part + 1]); });
  items.swap(spread);
}

}  // namespace pc
