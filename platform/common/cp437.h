#pragma once
// Code page 437, the character set of the PC text screen, and UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::cp437 {

// The Unicode character that stands for a code page 437 byte. Codes 1 to 31 and
// 127 are the screen glyphs (smileys, arrows, ...); code 0 is shown as a blank.
char32_t toUnicode(uint8_t byte);

// The UTF-8 form of one byte, and of a whole text.
std::string_view toUtf8(uint8_t byte);
std::string toUtf8(std::string_view cp437);

// The byte for a Unicode character, or -1 when code page 437 has none.
// Characters below 128 map to themselves.
int fromUnicode(char32_t character);

// A UTF-8 text in code page 437; characters without a byte become `missing`,
// and so does each byte that starts no well-formed character.
std::string fromUtf8(std::string_view text, char missing = '?');

}  // namespace pc::cp437
