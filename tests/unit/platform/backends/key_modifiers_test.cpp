// Every modifier value a terminal sends with a key (1 to 16: one more than the
// bits Shift 1, Alt 2, Ctrl 4, Meta 8) against the codes of the PC's BIOS
// keyboard tables. The BIOS looks at Alt first, then Ctrl, then Shift; a PC
// has no Meta key, so Meta leaves the key as the other modifiers make it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backends/key_decoder.h"

namespace {

using pc::Key;

// The scan codes of a key in the BIOS tables: alone, with Shift, Ctrl, Alt.
struct BiosCodes {
  const char* name;
  const char* form;  // the terminal's sequence, %d the modifier value
  uint8_t plain, shift, ctrl, alt;
};

const BiosCodes kKeys[] = {
    {"Up", "\x1b[1;%dA", 0x48, 0x48, 0x8D, 0x98},     {"Down", "\x1b[1;%dB", 0x50, 0x50, 0x91, 0xA0},
    {"Right", "\x1b[1;%dC", 0x4D, 0x4D, 0x74, 0x9D},  {"Left", "\x1b[1;%dD", 0x4B, 0x4B, 0x73, 0x9B},
    {"Home", "\x1b[1;%dH", 0x47, 0x47, 0x77, 0x97},   {"End", "\x1b[1;%dF", 0x4F, 0x4F, 0x75, 0x9F},
    {"Home", "\x1b[1;%d~", 0x47, 0x47, 0x77, 0x97},   {"End", "\x1b[4;%d~", 0x4F, 0x4F, 0x75, 0x9F},
    {"Insert", "\x1b[2;%d~", 0x52, 0x52, 0x92, 0xA2}, {"Delete", "\x1b[3;%d~", 0x53, 0x53, 0x93, 0xA3},
    {"PgUp", "\x1b[5;%d~", 0x49, 0x49, 0x84, 0x99},   {"PgDn", "\x1b[6;%d~", 0x51, 0x51, 0x76, 0xA1},
    {"F1", "\x1b[1;%dP", 0x3B, 0x54, 0x5E, 0x68},     {"F1", "\x1bO%dP", 0x3B, 0x54, 0x5E, 0x68},
    {"F4", "\x1b[1;%dS", 0x3E, 0x57, 0x61, 0x6B},     {"F5", "\x1b[15;%d~", 0x3F, 0x58, 0x62, 0x6C},
    {"F6", "\x1b[17;%d~", 0x40, 0x59, 0x63, 0x6D},    {"F10", "\x1b[21;%d~", 0x44, 0x5D, 0x67, 0x71},
    {"F11", "\x1b[23;%d~", 0x85, 0x87, 0x89, 0x8B},   {"F12", "\x1b[24;%d~", 0x86, 0x88, 0x8A, 0x8C},
};

enum Column { Plain, Shift, Ctrl, Alt };

// Which table the BIOS takes for each modifier value.
struct Modifier {
  int value;
  const char* held;
  Column column;
};

const Modifier kModifiers[] = {
    {1, "none", Plain},
    {2, "Shift", Shift},
    {3, "Alt", Alt},
    {4, "Shift Alt", Alt},
    {5, "Ctrl", Ctrl},
    {6, "Shift Ctrl", Ctrl},
    {7, "Alt Ctrl", Alt},
    {8, "Shift Alt Ctrl", Alt},
    {9, "Meta", Plain},
    {10, "Meta Shift", Shift},
    {11, "Meta Alt", Alt},
    {12, "Meta Shift Alt", Alt},
    {13, "Meta Ctrl", Ctrl},
    {14, "Meta Shift Ctrl", Ctrl},
    {15, "Meta Alt Ctrl", Alt},
    {16, "Meta Shift Alt Ctrl", Alt},
};

uint8_t codeIn(const BiosCodes& key, Column column) {
  switch (column) {
    case Shift: return key.shift;
    case Ctrl: return key.ctrl;
    case Alt: return key.alt;
    default: return key.plain;
  }
}

std::string sequenceOf(const char* form, int modifier) {
  char bytes[32];
  std::snprintf(bytes, sizeof bytes, form, modifier);
  return bytes;
}

TEST(KeyModifiers, EveryModifierValueGivesTheBiosCodeOfItsKey) {
  for (const BiosCodes& key : kKeys) {
    for (const Modifier& modifier : kModifiers) {
      const std::string bytes = sequenceOf(key.form, modifier.value);
      const std::vector<Key> decoded = pc::decodeKeys(bytes);
      SCOPED_TRACE(std::string(key.name) + " with " + modifier.held + ": " + testing::PrintToString(bytes));
      EXPECT_EQ(decoded.size(), 1u);
      if (decoded.size() != 1) continue;
      EXPECT_EQ(int(decoded.front().character), 0);
      EXPECT_EQ(int(decoded.front().scan), int(codeIn(key, modifier.column)));
    }
  }
}

// Around the sixteen values: none given is the plain key, 0 counts as none,
// 17 and above are no modifier and the sequence names no key.
TEST(KeyModifiers, ValuesOutsideOneToSixteen) {
  struct Case {
    const char* bytes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"\x1b[1;0A", {Key{0, 0x48}}},
      {"\x1b[15;0~", {Key{0, 0x3F}}},
      {"\x1b[1;17A", {}},
      {"\x1b[24;17~", {}},
      {"\x1b[1;99P", {}},
      {"\x1b[1;16A\x1b[1;17A", {Key{0, 0x98}}},
      {"\x1b[3;16~a", {Key{0, 0xA3}, Key{'a', 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    std::vector<Key> decoded = pc::decodeKeys(std::string_view(c.bytes));
    ASSERT_EQ(decoded.size(), c.keys.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
      EXPECT_EQ(int(decoded[i].character), int(c.keys[i].character));
      EXPECT_EQ(int(decoded[i].scan), int(c.keys[i].scan));
    }
  }
}

}  // namespace
