// Words to and from binary texts, bytes and bits. Words are 16-bit signed;
// a binary text spells bit 15 first and bit 0 last, so the character of bit n
// stands at position 16 - n.
#include "base/bit_conversions.h"

namespace lxorb {

namespace {

constexpr long kWordBits = 16;

bool validBit(int16_t bit) { return bit >= 0 && bit < kWordBits; }

// The 1-based position of a bit's character in a 16-character binary text.
long positionOf(int16_t bit) { return kWordBits - bit; }

// A text brought to 16 characters: its last 16, or filled on the left.
Text lastSixteen(const Text& text, char fill) { return text::right(text::repeat(kWordBits, fill) + text, kWordBits); }

uint16_t mask(int16_t bit) { return static_cast<uint16_t>(1u << bit); }

}  // namespace

void FormatBinaryWord(const int16_t& value, Text& text) {
  uint16_t bits = static_cast<uint16_t>(value);
  Text out;
  for (int bit = kWordBits - 1; bit >= 0; --bit) out += (bits & (1u << bit)) ? '1' : '0';
  text = out;
}

void ParseBinaryWord(const Text& text, int16_t& value) {
  Text working = lastSixteen(text, ' ');
  uint16_t bits = 0;
  for (long position = kWordBits; position >= 1; --position)
    if (working[static_cast<size_t>(position - 1)] == '1')
      bits = static_cast<uint16_t>(bits | (1u << (kWordBits - position)));
  value = static_cast<int16_t>(bits);
}

// A bit number outside 0 to 15 has no character in the text: the text is
// still brought to 16 characters (which spells the same word) and no digit
// changes, as SetBit leaves a word unchanged for such a bit.
void SetBinaryDigit(Text& text, const int16_t& bit, const int16_t& state) {
  text = lastSixteen(text, '0');
  if (!validBit(bit)) return;
  text[static_cast<size_t>(positionOf(bit) - 1)] = state != 0 ? '1' : '0';
}

// A bit number outside 0 to 15 leaves the result as the caller had it, as
// TestBit does.
void TestBinaryDigit(const Text& text, const int16_t& bit, int16_t& result) {
  if (!validBit(bit)) return;
  Text working = lastSixteen(text, ' ');
  result = working[static_cast<size_t>(positionOf(bit) - 1)] == '1' ? 1 : 0;
}

void SplitWord(const int16_t& value, int16_t& high, int16_t& low) {
  Text binary;
  FormatBinaryWord(value, binary);
  ParseBinaryWord(text::left(binary, 8), high);
  ParseBinaryWord(text::right(binary, 8), low);
}

// Bits 8 and above of high are lost; low is added unmasked, so a low value
// above 255 carries into the high byte. The sum wraps at 16 bits.
void JoinBytes(const int16_t& high, const int16_t& low, int16_t& value) {
  uint16_t shifted = static_cast<uint16_t>(static_cast<uint16_t>(high) << 8);
  value = static_cast<int16_t>(static_cast<uint16_t>(shifted + static_cast<uint16_t>(low)));
}

void SetBit(int16_t& value, const int16_t& bit, const int16_t& state) {
  if (!validBit(bit)) return;
  uint16_t bits = static_cast<uint16_t>(value);
  bits = state == 1 ? static_cast<uint16_t>(bits | mask(bit)) : static_cast<uint16_t>(bits & ~mask(bit));
  value = static_cast<int16_t>(bits);
}

void TestBit(const int16_t& value, const int16_t& bit, int16_t& result) {
  if (!validBit(bit)) return;
  result = (static_cast<uint16_t>(value) & mask(bit)) ? 1 : 0;
}

}  // namespace lxorb
