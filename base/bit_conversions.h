#pragma once
/// @file bit_conversions.h
/// Words to and from binary texts, bytes and bits: the bit and word
/// conversions of SCRNUTIL (included by scrnutil.h), which BIOSUTIL uses too.
///
/// A word is a 16-bit signed integer (bit pattern 8000h is -32768, FFFFh is
/// -1). A binary text spells a word in 16 characters "1" and "0", bit 15
/// first: the character of bit n stands at position 16 - n. A routine that
/// reads a binary text takes any text: its last 16 characters, or the text
/// filled on the left when shorter, and every character but "1" counts as a
/// 0 bit. Bit numbers run from 0 (the lowest) to 15. None of them needs a
/// running virtual PC.
#include <cstdint>

#include "base/basic_text.h"

namespace lxorb {

// ---- Bit and word conversions ----------------------------------------------------

/// Sets `text` to the 16-character binary text of `value` (5 gives
/// "0000000000000101", -1 sixteen "1").
void FormatBinaryWord(const int16_t& value, Text& text);

/// Sets `value` to the word that the binary text `text` spells ("101" gives
/// 5, "1x1" gives 5 too, sixteen "1" give -1, an empty text 0).
void ParseBinaryWord(const Text& text, int16_t& value);

/// Brings `text` to a 16-character binary text (its last 16 characters, or
/// filled on the left with "0") and sets the character of bit `bit` to "1"
/// when `state` is not 0, else to "0". A bit number outside 0 to 15 changes
/// no character.
void SetBinaryDigit(Text& text, const int16_t& bit, const int16_t& state);

/// Sets `result` to 1 when the character of bit `bit` in the binary text
/// `text` is "1", else 0. For a bit number outside 0 to 15 `result` keeps its
/// value.
void TestBinaryDigit(const Text& text, const int16_t& bit, int16_t& result);

/// Splits `value` into its bytes: sets `high` to bits 15 to 8 and `low` to
/// bits 7 to 0, each 0 to 255 (0x1234 gives 18 and 52, -1 gives 255 and
/// 255).
void SplitWord(const int16_t& value, int16_t& high, int16_t& low);

/// Sets `value` to `high` x 256 + `low` in 16 bits: the bits of `high` above
/// 7 are lost, and a `low` above 255 adds into the high byte (18 and 52 give
/// 4660, 255 and 255 give -1).
void JoinBytes(const int16_t& high, const int16_t& low, int16_t& value);

/// Sets bit `bit` of `value` when `state` is 1 and clears it for any other
/// state. A bit number outside 0 to 15 leaves `value` as it is.
void SetBit(int16_t& value, const int16_t& bit, const int16_t& state);

/// Sets `result` to 1 when bit `bit` of `value` is set, 0 when it is clear.
/// For a bit number outside 0 to 15 `result` keeps its value.
void TestBit(const int16_t& value, const int16_t& bit, int16_t& result);

}  // namespace lxorb
