#pragma once
// The BIOS type-ahead buffer: keys as (character, scan code) pairs.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct Key {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// A program's hook on its own key polls, as a keyboard macro program hooks
// the BIOS keyboard service: called on every poll with the key taken from the
// buffer (nothing when none waits), it gives the keys the polls are to see
// instead, in order (none drops the key). Keys beyond the first wait ahead of
// the buffer for the next polls.
using KeyHook = std::function<std::vector<Key>(std::optional<Key>)>;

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
  // The next key itself; nothing when the buffer is empty.
  std::optional<Key> takeKey();

  // A key in the form a poll returns it.
  static std::string pollText(Key key);

 private:
  std::deque<Key> buffer_;
};

}  // namespace pc
