#pragma once
// Words to and from binary texts, bytes and bits, shared by both libraries.
#include <cstdint>

#include "base/basic_text.h"

namespace lxorb {

// ---- Bit and word conversions ----------------------------------------------------

void FormatBinaryWord(const int16_t& value, Text& text);
void ParseBinaryWord(const Text& text, int16_t& value);
void SetBinaryDigit(Text& text, const int16_t& bit, const int16_t& state);
void TestBinaryDigit(const Text& text, const int16_t& bit, int16_t& result);
void SplitWord(const int16_t& value, int16_t& high, int16_t& low);
void JoinBytes(const int16_t& high, const int16_t& low, int16_t& value);
void SetBit(int16_t& value, const int16_t& bit, const int16_t& state);
void TestBit(const int16_t& value, const int16_t& bit, int16_t& result);

}  // namespace lxorb
