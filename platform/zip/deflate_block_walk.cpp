#include "platform/zip/deflate_block_walk.h"

#include <array>
#include <cstring>

namespace pc::zip {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit reader loads little-endian words");

constexpr int kMaxCodeBits = 15;
constexpr int kLitLenCodes = 288;
constexpr int kDistanceCodes = 30;
constexpr int kDistanceSymbols = 32;  // the fixed code's two that never occur among them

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

  // Whether a refill would reach past the end: until then every bit in the
  // buffer is one of the stream's.
  bool nearEnd() const { return next_ + 8 > size_; }
  // At least 56 bits in the buffer.
  void refill() {
    if (!nearEnd()) {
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

// What a symbol is to the walk, and the bits that follow its code.
enum Kind : uint32_t { kInvalid = 0, kLiteral = 1, kLength = 2, kEnd = 3, kDistance = 4, kLonger = 5 };
struct Meaning {
  Kind kind;
  unsigned extraBits;
};

// A canonical Huffman code decoded by tables: a lookup of the stream's next
// kMainBits bits gives a code up to that long; a longer one is found by a
// second lookup in the part of the table for its first kMainBits bits. An
// entry holds the bits to consume (the code's and its extra bits) in its low
// byte, the symbol's kind in bits 8 to 11 and the symbol from bit 16; that of
// a longer code holds where its part of the table starts (from bit 16) and
// the bits that index it (bits 12 to 15). Entry 0: no such code.
template <int kMainBits, int kCapacity>
class HuffmanCode {
 public:
  // False for lengths that over-subscribe the code, or that leave it so
  // incomplete that its long codes need more table than there is (no
  // compressor makes such a code). An incomplete code is taken; a code it
  // lacks fails to decode.
  template <typename MeaningOf>
  bool build(const uint8_t* lengths, int symbolCount, MeaningOf meaningOf) {
    std::array<uint16_t, kMaxCodeBits + 1> count{};
    for (int s = 0; s < symbolCount; ++s) ++count[lengths[s]];
    count[0] = 0;
    int left = 1;
    for (int length = 1; length <= kMaxCodeBits; ++length) {
      left = (left << 1) - count[length];
      if (left < 0) return false;
    }
    std::array<uint16_t, kMaxCodeBits + 2> offset{};
    for (int length = 1; length <= kMaxCodeBits; ++length) offset[length + 1] = offset[length] + count[length];
    std::array<uint16_t, kLitLenCodes> sorted{};
    for (int s = 0; s < symbolCount; ++s)
      if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

    std::fill(table_.begin(), table_.begin() + (1 << kMainBits), 0);
    uint32_t used = 1u << kMainBits;  // the longer codes' parts follow the main table
    uint32_t prefix = ~0u, partStart = 0;
    int partBits = 0;
    std::array<uint16_t, kMaxCodeBits + 1> remaining = count;  // codes of each length not yet placed
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= kMaxCodeBits; ++length, code <<= 1) {
      for (int k = 0; k < count[length]; ++k, ++index, ++code, --remaining[length]) {
        const int symbol = sorted[index];
        const Meaning meaning = meaningOf(symbol);
        const auto entry = [&](int bits) {
          return meaning.kind == kInvalid ? 0u
                                          : static_cast<uint32_t>(symbol) << 16 | meaning.kind << 8 |
                                                (static_cast<uint32_t>(bits) + meaning.extraBits);
        };
        if (length <= kMainBits) {
          for (uint32_t at = reversed(code, length); at < (1u << kMainBits); at += 1u << length)
            table_[at] = entry(length);
          continue;
        }
        const int rest = length - kMainBits;
        const uint32_t first = reversed(code >> rest, kMainBits);
        if (first != prefix) {
          // A new part, as large as the codes still to come (this one and
          // those after it in the canonical order) fill.
          prefix = first;
          partBits = rest;
          for (int room = 1 << rest; kMainBits + partBits < kMaxCodeBits; room <<= 1) {
            room -= remaining[kMainBits + partBits];
            if (room <= 0) break;
            ++partBits;
          }
          partStart = used;
          used += 1u << partBits;
          if (used > kCapacity) return false;
          std::fill(table_.begin() + partStart, table_.begin() + used, 0);
          table_[first] = partStart << 16 | static_cast<uint32_t>(partBits) << 12 | kLonger << 8 | kMainBits;
        }
        if (rest > partBits) return false;
        for (uint32_t at = reversed(code & ((1u << rest) - 1), rest); at < (1u << partBits); at += 1u << rest)
          table_[partStart + at] = entry(rest);
      }
    }
    return true;
  }

  // The entry of the next code, its bits (with those of a longer code's
  // first lookup) in its low byte; nothing is consumed. 0 for a code that is
  // not there. Needs 15 bits and the extra bits in the reader's buffer.
  uint32_t peek(const BitReader& in) const {
    const uint32_t entry = table_[in.peek(kMainBits)];
    if (kindOf(entry) != kLonger) return entry;
    const uint32_t longer = table_[(entry >> 16) + (in.peek(kMainBits + (entry >> 12 & 0xF)) >> kMainBits)];
    return longer == 0 ? 0 : longer + kMainBits;
  }
  // The same, its bits consumed.
  uint32_t decode(BitReader& in) const {
    const uint32_t entry = peek(in);
    in.consume(entry & 0xFF);
    return entry;
  }
  static Kind kindOf(uint32_t entry) { return static_cast<Kind>(entry >> 8 & 0xF); }
  static int symbolOf(uint32_t entry) { return static_cast<int>(entry >> 16); }

 private:
  static uint32_t reversed(uint32_t code, int length) {
    uint32_t out = 0;
    for (int bit = 0; bit < length; ++bit) out |= ((code >> bit) & 1) << (length - 1 - bit);
    return out;
  }

  std::array<uint32_t, kCapacity> table_{};
};

// The main tables' bits, and room beyond them for the longer codes' parts
// (a complete code needs less than a fifth of it).
using LiteralCode = HuffmanCode<11, (1 << 11) + 2048>;
using DistanceCode = HuffmanCode<8, (1 << 8) + 1024>;
using LengthCode = HuffmanCode<7, 1 << 7>;

Meaning literalMeaning(int symbol) {
  if (symbol < 256) return {kLiteral, 0};
  if (symbol == 256) return {kEnd, 0};
  const int lengthCode = symbol - 257;
  if (lengthCode >= static_cast<int>(kLengthExtra.size())) return {kInvalid, 0};
  return {kLength, kLengthExtra[lengthCode]};
}
Meaning distanceMeaning(int symbol) {
  if (symbol >= kDistanceCodes) return {kInvalid, 0};
  return {kDistance, kDistanceExtra[symbol]};
}
// The code length code's symbols: a length of 0 to 15, or a repeat (16 to
// 18), whose extra bits are read apart.
Meaning lengthCodeMeaning(int) { return {kLiteral, 0}; }

struct BlockCodes {
  LiteralCode literals;  // literals, the end of the block and lengths
  DistanceCode distances;
};

const BlockCodes& fixedCodes() {
  static const BlockCodes codes = [] {
    BlockCodes fixed;
    std::array<uint8_t, kLitLenCodes> lengths{};
    for (int s = 0; s < kLitLenCodes; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    fixed.literals.build(lengths.data(), kLitLenCodes, literalMeaning);
    std::array<uint8_t, kDistanceSymbols> distances;
    distances.fill(5);
    fixed.distances.build(distances.data(), kDistanceSymbols, distanceMeaning);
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
  LengthCode lengthCode;
  if (!lengthCode.build(lengthCodeLengths.data(), 19, lengthCodeMeaning)) return false;
  std::array<uint8_t, 286 + kDistanceCodes> lengths{};
  for (int i = 0; i < literalCount + distanceCount;) {
    in.refill();
    const uint32_t entry = lengthCode.decode(in);
    if (entry == 0) return false;
    const int symbol = LengthCode::symbolOf(entry);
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
  return codes.literals.build(lengths.data(), literalCount, literalMeaning) &&
         codes.distances.build(lengths.data() + literalCount, distanceCount, distanceMeaning);
}

// Decodes a Huffman-coded block's symbols up to its end code.
bool skipCodedData(BitReader& reader, const BlockCodes& codes, uint64_t endBit) {
  // A copy of the reader's state that nothing else can reach, so that it
  // stays in registers while the tables are read.
  BitReader in = reader;
  const auto done = [&](bool ok) {
    reader = in;
    return ok;
  };
  for (;;) {
    const bool nearEnd = in.nearEnd();
    in.refill();  // 56 bits: a length and a distance with their extra bits take 48
    const uint32_t symbol = codes.literals.decode(in);
    const Kind kind = LiteralCode::kindOf(symbol);
    if (kind != kLiteral && kind != kLength) return done(kind == kEnd && in.position() <= endBit);
    // A literal and a length go the same way, without a branch that would
    // guess between them: the distance that would follow is looked up for
    // both and taken only after a length.
    const uint32_t distance = codes.distances.peek(in);
    const bool isLength = kind == kLength;
    if (isLength & (DistanceCode::kindOf(distance) != kDistance)) return done(false);
    in.consume(distance & 0xFF & -static_cast<uint32_t>(isLength));
    if (nearEnd && in.position() > endBit) return done(false);  // zeros past the end may read as symbols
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
