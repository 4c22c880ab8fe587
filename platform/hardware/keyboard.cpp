#include "platform/hardware/keyboard.h"

namespace pc {

bool Keyboard::push(Key key) {
  if (buffer_.size() >= kCapacity) return false;
  buffer_.push_back(key);
  return true;
}

std::string Keyboard::take() {
  if (buffer_.empty()) return {};
  Key key = buffer_.front();
  buffer_.pop_front();
  if (key.character == 0) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.character));
}

}  // namespace pc
