#pragma once
// A text or word array placed in the program's data segment for one call, the
// way a DOS program hands a string to a service: its segment:offset go in the
// registers. Where the service writes, the bytes are copied back when the
// placement ends.
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Placement {
 public:
  // Read-only: copied in.
  explicit Placement(const std::string& text);
  // Copied in and, when the placement ends, back out (same length).
  explicit Placement(std::string& text, bool writeBack);
  explicit Placement(std::vector<int16_t>& words, bool writeBack);
  ~Placement();
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  uint16_t segment() const { return segment_; }
  uint16_t offset() const { return offset_; }

 private:
  void place(const void* bytes, size_t size);

  uint16_t segment_ = 0;
  uint16_t offset_ = 0;
  size_t size_ = 0;
  std::string* text_ = nullptr;
  std::vector<int16_t>* words_ = nullptr;
};

}  // namespace pc
