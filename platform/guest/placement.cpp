#include "platform/guest/placement.h"

#include <cstring>

#include "platform/board/machine.h"

namespace pc {

void Placement::place(const void* bytes, size_t size) {
  Machine& machine = Machine::current();
  size_ = size;
  segment_ = machine.data().segment();
  offset_ = machine.data().allocate(size == 0 ? 1 : size);
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) machine.memory().write8(segment_, static_cast<uint16_t>(offset_ + i), p[i]);
}

Placement::Placement(const std::string& text) { place(text.data(), text.size()); }

Placement::Placement(std::string& text, bool writeBack) : text_(writeBack ? &text : nullptr) {
  place(text.data(), text.size());
}

Placement::Placement(std::vector<int16_t>& words, bool writeBack) : words_(writeBack ? &words : nullptr) {
  std::vector<uint8_t> bytes(words.size() * 2);
  for (size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(words[i]) & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(words[i]) >> 8);
  }
  place(bytes.data(), bytes.size());
}

Placement::~Placement() {
  Machine& machine = Machine::current();
  Memory& memory = machine.memory();
  if (text_) {
    for (size_t i = 0; i < size_; ++i)
      (*text_)[i] = static_cast<char>(memory.read8(segment_, static_cast<uint16_t>(offset_ + i)));
  }
  if (words_) {
    for (size_t i = 0; i < words_->size(); ++i)
      (*words_)[i] = static_cast<int16_t>(memory.read16(segment_, static_cast<uint16_t>(offset_ + 2 * i)));
  }
  machine.data().release(offset_);
}

}  // namespace pc
