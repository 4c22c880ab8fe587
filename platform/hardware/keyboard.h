#pragma once
// The BIOS type-ahead buffer: keys as (character, scan code) pairs.
#include <cstdint>
#include <deque>
#include <string>

namespace pc {

struct Key {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  static constexpr size_t kCapacity = 15;  // as the BIOS buffer: 16 words, one kept free

  // False when the buffer is full (the key is lost, as on a PC).
  bool push(Key key);
  bool empty() const { return buffer_.empty(); }
  size_t size() const { return buffer_.size(); }
  void clear() { buffer_.clear(); }

  // The next key as a poll returns it: empty, one character, or a character of
  // code 0 followed by the scan code.
  std::string take();

 private:
  std::deque<Key> buffer_;
};

}  // namespace pc
