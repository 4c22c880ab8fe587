#include "platform/zip/deflate_block_walk.h"

#include <array>
#include <cstring>

namespace pc::zip {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit reader loads little-endian words");

constexpr int kMaxCodeBits = 15;
constexpr int kTableBits = 10;  // codes up to this long are decoded by one lookup
constexpr int kLitLenCodes = 288;
constexpr int kDistanceCodes = 30;

// Extra bits of the length codes 257..285 and of the distance codes 0..29.
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code length code.
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits least significant first, as deflate packs them. Past the end it reads
// zeros; position() tells whether the stream went that far.
class BitReader {
 public:
  BitReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  // At least 56 bits in the buffer.
  void refill() {
    if (next_ + 8 <= size_) {
      uint64_t word;
      std::memcpy(&word, data_ + next_, sizeof word);
      buffer_ |= word << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      uint64_t byte = next_ < size_ ? data_[next_] : 0;
      buffer_ |= byte << count_;
      ++next_;
      count_ += 8;
    }
  }
  uint32_t peek(unsigned n) const { return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1)); }
  void consume(unsigned n) {
    buffer_ >>= n;
    count_ -= n;
  }
  uint32_t bits(unsigned n) {  // n bits, at most those in the buffer
    uint32_t value = peek(n);
    consume(n);
    return value;
  }
  uint64_t position() const { return static_cast<uint64_t>(next_) * 8 - count_; }
  void alignToByte() { consume(count_ & 7); }
  // Goes on from byte `at`, which must be a byte boundary ahead.
  void restartAt(uint64_t at) {
    next_ = static_cast<size_t>(at);
    buffer_ = 0;
    count_ = 0;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t next_ = 0;  // the next byte to load
  uint64_t buffer_ = 0;
  unsigned count_ = 0;
};

// A canonical Huffman code: codes of up to kTableBits bits are decoded by a
// table indexed by the next bits of the stream, longer ones code by code.
class HuffmanCode {
 public:
  // False for lengths that over-subscribe the code. An incomplete code is
  // taken; a code it lacks fails to decode.
  bool build(const uint8_t* lengths, int symbolCount) {
    count_.fill(0);
    for (int s = 0; s < symbolCount; ++s) ++count_[lengths[s]];
    count_[0] = 0;
    int left = 1;
    for (int length = 1; length <= kMaxCodeBits; ++length) {
      left = (left << 1) - count_[length];
      if (left < 0) return false;
    }
    std::array<uint16_t, kMaxCodeBits + 2> offset{};
    for (int length = 1; length <= kMaxCodeBits; ++length) offset[length + 1] = offset[length] + count_[length];
    for (int s = 0; s < symbolCount; ++s)
      if (lengths[s] != 0) symbols_[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    table_.fill(0);
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= kTableBits; ++length, code <<= 1) {
      for (int k = 0; k < count_[length]; ++k, ++index, ++code) {
        uint32_t reversed = 0;
        for (int bit = 0; bit < length; ++bit) reversed |= ((code >> bit) & 1) << (length - 1 - bit);
        const uint16_t entry = static_cast<uint16_t>(symbols_[index] << 4 | length);
        for (uint32_t at = reversed; at < table_.size(); at += 1u << length) table_[at] = entry;
      }
    }
    return true;
  }

  // The next symbol, or -1 for a code that is not there. Needs 15 bits in
  // the reader's buffer.
  int decode(BitReader& in) const {
    if (uint16_t entry = table_[in.peek(kTableBits)]; entry != 0) {
      in.consume(entry & 15);
      return entry >> 4;
    }
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxCodeBits; ++length) {
      code |= static_cast<int>(in.bits(1));
      const int count = count_[length];
      if (code - count < first) return symbols_[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  std::array<uint16_t, kMaxCodeBits + 1> count_{};
  std::array<uint16_t, kLitLenCodes> symbols_{};
  std::array<uint16_t, 1 << kTableBits> table_{};
};

struct BlockCodes {
  HuffmanCode literals;  // literals, the end of the block and lengths
  HuffmanCode distances;
};

const BlockCodes& fixedCodes() {
  static const BlockCodes codes = [] {
    BlockCodes fixed;
    std::array<uint8_t, kLitLenCodes> lengths{};
    for (int s = 0; s < kLitLenCodes; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    fixed.literals.build(lengths.data(), kLitLenCodes);
    std::array<uint8_t, kDistanceCodes> distances;
    distances.fill(5);
    fixed.distances.build(distances.data(), kDistanceCodes);
    return fixed;
  }();
  return codes;
}

// The codes of a dynamic block, from its header.
bool readDynamicCodes(BitReader& in, BlockCodes& codes) {
  in.refill();
  const int literalCount = static_cast<int>(in.bits(5)) + 257;
  const int distanceCount = static_cast<int>(in.bits(5)) + 1;
  const int lengthCodeCount = static_cast<int>(in.bits(4)) + 4;
  if (literalCount > 286 || distanceCount > kDistanceCodes) return false;
  std::array<uint8_t, 19> lengthCodeLengths{};
  for (int i = 0; i < lengthCodeCount; ++i) {
    in.refill();
    lengthCodeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.bits(3));
  }
  HuffmanCode lengthCode;
  if (!lengthCode.build(lengthCodeLengths.data(), 19)) return false;
  std::array<uint8_t, 286 + kDistanceCodes> lengths{};
  for (int i = 0; i < literalCount + distanceCount;) {
    in.refill();
    const int symbol = lengthCode.decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int times;
    if (symbol == 16) {
      if (i == 0) return false;
      repeated = lengths[i - 1];
      times = 3 + static_cast<int>(in.bits(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(in.bits(3));
    } else {
      times = 11 + static_cast<int>(in.bits(7));
    }
    if (i + times > literalCount + distanceCount) return false;
    while (times-- > 0) lengths[i++] = repeated;
  }
  if (lengths[256] == 0) return false;  // a block with no end
  return codes.literals.build(lengths.data(), literalCount) &&
         codes.distances.build(lengths.data() + literalCount, distanceCount);
}

// Decodes a Huffman-coded block's symbols up to its end code.
bool skipCodedData(BitReader& in, const BlockCodes& codes, uint64_t endBit) {
  for (;;) {
    in.refill();  // 56 bits: a length, its extra bits, a distance and its extra bits
    const int symbol = codes.literals.decode(in);
    if (symbol < 256) {
      if (symbol < 0 || in.position() > endBit) return false;  // zeros past the end may read as literals
      continue;
    }
    if (symbol == 256) return in.position() <= endBit;
    const int lengthCode = symbol - 257;
    if (lengthCode >= static_cast<int>(kLengthExtra.size())) return false;
    in.consume(kLengthExtra[lengthCode]);
    const int distance = codes.distances.decode(in);
    if (distance < 0 || distance >= kDistanceCodes) return false;
    in.consume(kDistanceExtra[distance]);
    if (in.position() > endBit) return false;
  }
}

}  // namespace

std::optional<StreamShape> walkDeflateStream(const unsigned char* data, size_t size) {
  BitReader in(data, size);
  const uint64_t endBit = static_cast<uint64_t>(size) * 8;
  BlockCodes dynamic;
  for (;;) {
    const uint64_t blockStart = in.position();
    in.refill();
    const bool last = in.bits(1) == 1;
    const uint32_t type = in.bits(2);
    if (type == 0) {
      in.alignToByte();
      in.refill();
      const uint32_t length = in.bits(16), check = in.bits(16);
      if ((length ^ 0xFFFF) != check) return std::nullopt;
      const uint64_t next = in.position() / 8 + length;
      if (next * 8 > endBit) return std::nullopt;
      in.restartAt(next);
    } else if (type == 1) {
      if (!skipCodedData(in, fixedCodes(), endBit)) return std::nullopt;
    } else if (type == 2) {
      if (!readDynamicCodes(in, dynamic) || !skipCodedData(in, dynamic, endBit)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (in.position() > endBit) return std::nullopt;
    if (last) {
      const uint64_t end = in.position();
      if ((end + 7) / 8 != size) return std::nullopt;  // short of the end, or bytes after it
      return StreamShape{blockStart, static_cast<unsigned>((8 - end % 8) % 8)};
    }
  }
}

}  // namespace pc::zip
