#include "platform/hardware/keyboard.h"

namespace pc {

bool Keyboard::push(Key key) {
  if (buffer_.size() >= kCapacity) return false;
  buffer_.push_back(key);
  return true;
}

std::string Keyboard::take() {
  std::optional<Key> key = takeKey();
  return key ? pollText(*key) : std::string();
}

std::optional<Key> Keyboard::takeKey() {
  if (buffer_.empty()) return std::nullopt;
  Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

std::string Keyboard::pollText(Key key) {
  if (key.character == 0) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.character));
}

}  // namespace pc
