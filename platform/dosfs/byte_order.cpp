#include "platform/dosfs/byte_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/host/large_allocation.h"
#include "platform/host/parallel_parts.h"

namespace pc {

namespace {

// Sixteen bytes of a text from the depth being sorted, as two big-endian
// numbers padded with zeros, beside where the text lies.
struct Item {
  uint64_t high, low;
  const char* text;
  uint32_t size;
  uint32_t position;
};

uint64_t bigEndian(const char* bytes, size_t count) {
  uint64_t value = 0;
  std::memcpy(&value, bytes, count);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

void load(Item& item, size_t depth) {
  size_t left = depth < item.size ? item.size - depth : 0;
  item.high = bigEndian(item.text + depth, std::min<size_t>(left, 8));
  item.low = left > 8 ? bigEndian(item.text + depth + 8, std::min<size_t>(left - 8, 8)) : 0;
}

void sortFrom(Item* first, Item* last, size_t depth) {
  std::sort(first, last, [](const Item& a, const Item& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; });
  for (Item* run = first; run != last;) {
    Item* end = run + 1;
    while (end != last && end->high == run->high && end->low == run->low) ++end;
    // A last byte of zero: the texts of the run all ended in these sixteen
    // bytes (none holds a zero byte), so they are equal.
    if (end - run > 1 && (run->low & 0xFF) != 0) {
      // Each text lies elsewhere: the next ones are fetched ahead.
      for (Item* item = run; item != end; ++item) {
        if (end - item > 8) __builtin_prefetch(item[8].text + depth + 16);
        load(*item, depth + 16);
      }
      sortFrom(run, end, depth + 16);
    }
    run = end;
  }
}

using Items = std::vector<Item, LargeAllocator<Item>>;

// Whole texts compared, the sixteen bytes held first (loaded from depth 0).
bool textLess(const Item& a, const Item& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  if ((a.low & 0xFF) == 0) return false;  // both ended within them: equal
  return std::string_view(a.text + 16, a.size - 16) < std::string_view(b.text + 16, b.size - 16);
}

// A sort in parts that run side by side: texts sampled evenly tell where the
// parts begin, every item goes to its part, and each part is sorted on its
// own thread.
void sortInParts(Items& items, unsigned parts) {
  const size_t count = items.size();
  const size_t samples = 64 * static_cast<size_t>(parts);
  std::vector<Item> sample;
  for (size_t i = 0; i < samples; ++i) sample.push_back(items[i * count / samples]);
  std::sort(sample.begin(), sample.end(), textLess);
  std::vector<Item> bounds;  // the first text of each part after the first
  for (unsigned part = 1; part < parts; ++part) bounds.push_back(sample[part * samples / parts]);

  // Each slice of the items finds the part of each of its items, and counts them.
  std::vector<uint8_t> partOf(count);
  std::vector<std::vector<size_t>> counted(parts, std::vector<size_t>(parts, 0));
  runInParts(parts, [&](unsigned index) {
    auto [first, last] = partRange(count, parts, index);
    for (size_t i = first; i < last; ++i) {
      auto part = static_cast<uint8_t>(std::upper_bound(bounds.begin(), bounds.end(), items[i], textLess) - bounds.begin());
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
  Items spread(count);
  runInParts(parts, [&](unsigned index) {
    auto [first, last] = partRange(count, parts, index);
    for (size_t i = first; i < last; ++i) spread[next[index][partOf[i]]++] = items[i];
  });
  runInParts(parts, [&](unsigned part) { sortFrom(spread.data() + partStart[part], spread.data() + partStart[part + 1], 0); });
  items.swap(spread);
}

}  // namespace

std::vector<uint32_t> byteOrder(const std::vector<std::string_view>& texts) {
  Items items(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    items[i].text = texts[i].data();
    items[i].size = static_cast<uint32_t>(texts[i].size());
    items[i].position = static_cast<uint32_t>(i);
    load(items[i], 0);
  }
  // A part of fewer texts sorts about as fast on the one thread.
  unsigned parts = partsFor(items.size(), 16384);
  if (parts > 1)
    sortInParts(items, parts);
  else
    sortFrom(items.data(), items.data() + items.size(), 0);
  std::vector<uint32_t> order(items.size());
  for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].position;
  return order;
}

}  // namespace pc
