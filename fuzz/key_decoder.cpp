// Terminal bytes decoded into PC keys, with the time between the bytes. The
// first byte picks the Esc delay and whether the bytes come slowly (each
// after more than the Esc delay) or with times of their own (a time byte
// after each byte). Whatever the bytes: every key is a real PC key, no byte
// yields more than one key, nothing is left pending once more than the delay
// has passed, and typed slowly every byte below 80h is a key of its own,
// exactly the key it gives alone.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "platform/backends/key_decoder.h"

namespace {

using Duration = pc::KeyDecoder::Duration;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 2048) return 0;
  const Duration delay((data[0] & 3) * 20);
  const bool slowly = data[0] & 4;

  std::vector<pc::TimedByte> input;
  for (size_t i = 1; i < size; i += slowly ? 1 : 2) {
    Duration since = slowly ? delay + Duration(1) : Duration(i + 1 < size ? data[i + 1] : 0);
    input.push_back({data[i], since});
  }

  pc::KeyDecoder decoder(delay);
  std::vector<pc::Key> keys;
  for (const pc::TimedByte& timed : input) decoder.feed(timed.byte, timed.sinceLast, keys);
  decoder.elapse(delay + Duration(1), keys);
  FUZZ_CHECK(!decoder.pending());
  FUZZ_CHECK(keys.size() <= input.size());
  for (const pc::Key& key : keys) FUZZ_CHECK(key.character != 0 || key.scan != 0);
  FUZZ_CHECK(keys == pc::decodeKeys(input, delay));

  if (slowly) {
    // Keys with a scan code come from the bytes below 80h, one each; UTF-8
    // characters give keys without one.
    std::vector<pc::Key> scanned, alone;
    for (const pc::Key& key : keys)
      if (key.scan != 0) scanned.push_back(key);
    for (const pc::TimedByte& timed : input) {
      if (timed.byte >= 0x80) continue;
      std::vector<pc::Key> one = pc::decodeKeys(std::string_view(reinterpret_cast<const char*>(&timed.byte), 1), delay);
      FUZZ_CHECK(one.size() == 1);
      alone.push_back(one[0]);
    }
    FUZZ_CHECK(scanned == alone);
  }
  return 0;
}
