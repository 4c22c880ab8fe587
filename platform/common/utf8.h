#pragma once
// UTF-8, the encoding of host names and of the terminal: well-formed
// characters told from other bytes, read one at a time and written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::utf8 {

// The length in bytes of the character that `lead` starts: 1 to 4, or 0 for a
// byte that starts none (a continuation byte, C0h, C1h, F5h and above).
size_t sequenceLength(uint8_t lead);

inline bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The character at the start of `text` and its length in bytes; length 0
// when the bytes there are no well-formed character: cut short, a missing
// continuation, an overlong form, a surrogate, or beyond U+10FFFF.
struct Character {
  char32_t value = 0;
  size_t length = 0;
};
Character decodeFirst(std::string_view text);

// True when the whole text is well-formed UTF-8.
bool isValid(std::string_view text);

// The UTF-8 form of a character up to U+10FFFF.
std::string encode(char32_t character);

}  // namespace pc::utf8
