#include "platform/dosfs/byte_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dosfs/page_allocator.h"
#include "platform/host/parallel_parts.h"
#include "platform/host/parallel_sort.h"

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
  std::sort(first, last,
            [](const Item& a, const Item& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; });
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

using Items = std::vector<Item, PageAllocator<Item>>;

// Whole texts compared, the sixteen bytes held first (loaded from depth 0).
bool textLess(const Item& a, const Item& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  if ((a.low & 0xFF) == 0) return false;  // both ended within them: equal
  return std::string_view(a.text + 16, a.size - 16) < std::string_view(b.text + 16, b.size - 16);
}

}  // namespace

std::vector<uint32_t> byteOrder(const std::vector<std::string_view>& texts) {
  // A part of fewer texts sorts about as fast on the one thread.
  const unsigned parts = partsFor(texts.size(), 16384);
  Items items(texts.size());
  runInParts(parts, [&](unsigned part) {
    const auto [first, last] = partRange(texts.size(), parts, part);
    for (size_t i = first; i < last; ++i) {
      items[i].text = texts[i].data();
      items[i].size = static_cast<uint32_t>(texts[i].size());
      items[i].position = static_cast<uint32_t>(i);
      load(items[i], 0);
    }
  });
  sortInParts(items, parts, textLess, [](Item* first, Item* last) { sortFrom(first, last, 0); });
  std::vector<uint32_t> order(items.size());
  runInParts(parts, [&](unsigned part) {
    const auto [first, last] = partRange(items.size(), parts, part);
    for (size_t i = first; i < last; ++i) order[i] = items[i].position;
  });
  return order;
}

}  // namespace pc
