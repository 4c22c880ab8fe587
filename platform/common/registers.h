#pragma once
// The register set that an interrupt handler of the virtual PC receives.
#include <cstdint>

namespace pc {

constexpr uint16_t kCarryFlag = 0x0001;

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
  uint16_t ds = 0, es = 0;

  static uint8_t high(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
  static uint8_t low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
  static void setHigh(uint16_t& word, uint8_t value) { word = static_cast<uint16_t>((word & 0x00FF) | (value << 8)); }
  static void setLow(uint16_t& word, uint8_t value) { word = static_cast<uint16_t>((word & 0xFF00) | value); }

  uint8_t ah() const { return high(ax); }
  uint8_t al() const { return low(ax); }
  uint8_t bh() const { return high(bx); }
  uint8_t bl() const { return low(bx); }
  uint8_t ch() const { return high(cx); }
  uint8_t cl() const { return low(cx); }
  uint8_t dh() const { return high(dx); }
  uint8_t dl() const { return low(dx); }
  void setAh(uint8_t v) { setHigh(ax, v); }
  void setAl(uint8_t v) { setLow(ax, v); }
  void setBh(uint8_t v) { setHigh(bx, v); }
  void setBl(uint8_t v) { setLow(bx, v); }
  void setDl(uint8_t v) { setLow(dx, v); }

  bool carry() const { return (flags & kCarryFlag) != 0; }
  void setCarry(bool on) { flags = static_cast<uint16_t>(on ? (flags | kCarryFlag) : (flags & ~kCarryFlag)); }
};

}  // namespace pc
