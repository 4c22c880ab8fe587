// Terminal bytes to PC keys: the forms terminals send, split reads and the Esc delay.
#include "platform/backends/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pc {
void PrintTo(const Key& key, std::ostream* out) { *out << "{" << int(key.character) << "," << int(key.scan) << "}"; }
}  // namespace pc

namespace {

using pc::Key;
using pc::KeyDecoder;
using std::chrono::milliseconds;

Key x(uint8_t scan) { return Key{0, scan}; }  // an extended key

struct Case {
  const char* bytes;
  std::vector<Key> keys;
};

void expectDecoded(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(pc::decodeKeys(std::string_view(c.bytes)), c.keys)
        << "bytes: " << testing::PrintToString(std::string(c.bytes));
}

TEST(KeyDecoder, CharactersAndControlKeysGiveThePcCodes) {
  expectDecoded({
      {"a", {{'a', 30}}},
      {"Z", {{'Z', 44}}},
      {"1!", {{'1', 2}, {'!', 2}}},
      {" ", {{' ', 57}}},
      {"/?~", {{'/', 53}, {'?', 53}, {'~', 41}}},
      {"\r", {{13, 28}}},
      {"\n", {{13, 28}}},
      {"\t", {{9, 15}}},
      {"\x7f", {{8, 14}}},
      {"\b", {{8, 14}}},
      {"\x04", {{4, 32}}},   // Ctrl-D
      {"\x14", {{20, 20}}},  // Ctrl-T
      {"\x01", {{1, 30}}},   // Ctrl-A
  });
  // Ctrl-@ has no character: it is the extended key 3.
  EXPECT_EQ(pc::decodeKeys(std::string_view("\0", 1)), std::vector<Key>{x(3)});
}

TEST(KeyDecoder, SgrMouseReportsGoToTheMouseAndTheWheelGivesUpAndDown) {
  using pc::MouseReport;
  struct MouseCase {
    const char* bytes;
    std::vector<MouseReport> reports;
    std::vector<Key> keys;
  };
  const std::vector<MouseCase> cases = {
      {"\x1b[<0;12;7M", {{0, true, 7, 12}}, {}},
      {"\x1b[<0;12;7m", {{0, false, 7, 12}}, {}},
      {"\x1b[<2;1;1M\x1b[<1;80;25M", {{1, true, 1, 1}, {2, true, 25, 80}}, {}},  // right, middle
      {"\x1b[<16;3;4M", {{0, true, 4, 3}}, {}},                                  // Ctrl-click
      {"\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<65;5;5M", {}, {x(72), x(80), x(80)}},    // wheel up, down, down
      {"\x1b[<32;5;5M", {}, {}},                                                 // a move
      {"\x1b[<0;5M", {}, {}},                                                    // cut short: nothing
      {"\x1b[<0;5;5Ra", {}, {{'a', 30}}},                                        // not a report
  };
  for (const MouseCase& c : cases) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const char* b = c.bytes; *b; ++b) decoder.feed(static_cast<uint8_t>(*b), milliseconds(0), keys);
    decoder.elapse(KeyDecoder::Duration::max(), keys);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(decoder.takeMouseReports(), c.reports) << testing::PrintToString(std::string(c.bytes));
    EXPECT_TRUE(decoder.takeMouseReports().empty());
  }
}

TEST(KeyDecoder, CursorAndEditingKeysInTheFormsTerminalsSend) {
  expectDecoded({
      // xterm and tmux, normal and application cursor mode
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {x(72), x(80), x(77), x(75)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {x(72), x(80), x(77), x(75)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {x(71), x(79), x(71), x(79)}},
      // Linux console, screen, tmux (1, 4) and rxvt (7, 8) Home and End
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {x(71), x(79), x(71), x(79)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {x(82), x(83), x(73), x(81)}},
      // Ctrl-Left and Ctrl-Right: xterm, older xterm, rxvt
      {"\x1b[1;5D\x1b[1;5C", {x(115), x(116)}},
      {"\x1b[5D\x1b[5C", {x(115), x(116)}},
      {"\x1bOd\x1bOc", {x(115), x(116)}},
      // other modifiers: Shift keeps the key, Alt and Ctrl have codes of their own
      {"\x1b[1;2D\x1b[1;3A\x1b[1;5H\x1b[3;5~\x1b[6;3~", {x(75), x(152), x(119), x(147), x(161)}},
      // rxvt: Shift with the arrows, Ctrl and Shift with Insert
      {"\x1b[a\x1b[d\x1b[2$\x1b[2^", {x(72), x(75), x(82), x(146)}},
      {"\x1b[Z", {x(15)}},  // Shift-Tab
      // Ctrl-Alt and Ctrl-Alt-Shift (7, 8): Alt's code, as a PC gives it
      {"\x1b[1;7A\x1b[1;7D\x1b[1;8C\x1bO7B", {x(152), x(155), x(157), x(160)}},
      {"\x1b[3;7~\x1b[5;7~\x1b[2;8~\x1b[1;7H", {x(163), x(153), x(162), x(151)}},
  });
}

TEST(KeyDecoder, FunctionKeysInTheFormsTerminalsSend) {
  expectDecoded({
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {x(59), x(60), x(61), x(62)}},                         // xterm
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {x(59), x(60), x(61), x(62), x(63)}},  // rxvt
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {x(59), x(60), x(61), x(62), x(63)}},       // Linux console
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {x(64), x(65), x(66), x(67), x(68)}},
      {"\x1b[23~\x1b[24~", {x(133), x(134)}},
      // with modifiers: Shift, Ctrl, Alt
      {"\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[11^", {x(84), x(98), x(140), x(94)}},
      {"\x1b[1;7P\x1b[15;7~\x1b[24;8~", {x(104), x(108), x(140)}},  // Ctrl-Alt
  });
}

TEST(KeyDecoder, AltWithAKeyAndTheKeypad) {
  expectDecoded({
      {"\x1bx\x1b"
       "1\x1b=\x1b\x7f",
       {x(45), x(120), x(131), x(14)}},
      {"\x1bOM\x1bOp\x1bOk", {{13, 28}, {'0', 82}, {'+', 78}}},
  });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  expectDecoded({
      {"\xc3\xa9\xc3\xbc", {{0x82, 0}, {0x81, 0}}},  // é ü
      {"\xe2\x94\x80", {{0xC4, 0}}},                 // box-drawing horizontal
      {"\xe2\x82\xac", {}},                          // the euro sign has no byte
      {"\xc3(", {{'(', 10}}},                        // cut off: the next byte stands
      {"\xc0\xaf\xed\xa0\x80\xf8\x80", {}},          // overlong, surrogate, no such lead
      {"\xa9z", {{'z', 44}}},                        // a stray continuation
      {"\x1b\xc3\xa9", {}},                          // Alt with a character: no PC key
  });
}

TEST(KeyDecoder, SequencesThatNameNoKeyAreSwallowedWhole) {
  expectDecoded({
      {"\x1b[200~pasted\x1b[201~", {{'p', 25}, {'a', 30}, {'s', 31}, {'t', 20}, {'e', 18}, {'d', 32}}},
      {"\x1b[?1;2c", {}},     // device attributes
      {"\x1b[<0;10;5M", {}},  // a mouse report
      {"\x1b[12;40R", {}},    // a cursor position report, not F3
      {"\x1b[99~\x1b[I\x1bOE", {}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12~", {}},
      {"\x1b[99999999999999A\x1b[1;17B", {}},  // no such modifiers (and no overflow)
      {"\x1b[1;\r", {{13, 28}}},               // broken off by Enter: the Enter stands
      {"\x1b[1\x1b[B", {x(80)}},               // broken off by a new sequence
      {"\x1b\x1b\x1b[A", {{27, 1}, {27, 1}, x(72)}},
  });
}

TEST(KeyDecoder, LoneEscIsEscOnceTheDelayHasPassed) {
  KeyDecoder decoder(milliseconds(40));
  std::vector<Key> keys;
  decoder.feed(0x1b, milliseconds(500), keys);
  EXPECT_TRUE(decoder.pending());
  decoder.elapse(milliseconds(39), keys);
  decoder.elapse(milliseconds(40), keys);
  EXPECT_TRUE(keys.empty()) << "a byte may still come at the delay";
  decoder.elapse(milliseconds(41), keys);
  EXPECT_EQ(keys, (std::vector<Key>{Key{27, 1}}));
  EXPECT_FALSE(decoder.pending());
  decoder.elapse(milliseconds(1000), keys);
  EXPECT_EQ(keys.size(), 1u) << "settled once";
}

TEST(KeyDecoder, SplitReadsWithinTheDelayStayOneSequence) {
  using T = pc::TimedByte;
  auto ms = [](int n) { return milliseconds(n); };
  struct Timed {
    const char* name;
    std::vector<T> input;
    milliseconds delay;
    std::vector<Key> keys;
  };
  const Timed cases[] = {
      {"Esc, then [A soon", {{0x1b, ms(0)}, {'[', ms(10)}, {'A', ms(0)}}, ms(40), {x(72)}},
      {"Esc [, then A soon", {{0x1b, ms(0)}, {'[', ms(0)}, {'A', ms(30)}}, ms(40), {x(72)}},
      {"Esc, then [A late", {{0x1b, ms(0)}, {'[', ms(100)}, {'A', ms(0)}}, ms(40), {{27, 1}, {'[', 26}, {'A', 30}}},
      {"Esc [1;5, then D late",
       {{0x1b, ms(0)}, {'[', ms(0)}, {'1', ms(0)}, {';', ms(0)}, {'5', ms(0)}, {'D', ms(90)}},
       ms(40),
       {{'D', 32}}},
      {"Esc O alone is Alt-O", {{0x1b, ms(0)}, {'O', ms(0)}}, ms(40), {x(24)}},
      {"a longer delay waits", {{0x1b, ms(0)}, {'[', ms(60)}, {'B', ms(0)}}, ms(100), {x(80)}},
      {"no delay", {{0x1b, ms(0)}, {'[', ms(1)}, {'B', ms(0)}}, ms(0), {{27, 1}, {'[', 26}, {'B', 48}}},
      {"UTF-8 has no delay", {{0xc3, ms(0)}, {0xa9, ms(500)}}, ms(40), {{0x82, 0}}},
  };
  for (const Timed& c : cases) EXPECT_EQ(pc::decodeKeys(c.input, c.delay), c.keys) << c.name;
}

// The rest of a sequence comes just before, exactly at or just after the Esc
// delay: the keys are the same whether the backend looked at the clock
// (elapse) before the byte came or only fed it.
TEST(KeyDecoder, AByteAtTheEscDelayGivesTheSameKeysOnBothPaths) {
  struct Timed {
    const char* first;  // bytes read together
    const char* rest;   // read `after` milliseconds later
    int delay, after;
    std::vector<Key> keys;
  };
  const Key esc{27, 1};
  const Timed cases[] = {
      {"\x1b", "[A", 40, 39, {x(72)}},
      {"\x1b", "[A", 40, 40, {x(72)}},
      {"\x1b", "[A", 40, 41, {esc, {'[', 26}, {'A', 30}}},
      {"\x1b[1;5", "D", 40, 40, {x(115)}},
      {"\x1b[1;5", "D", 40, 41, {{'D', 32}}},
      {"\x1b", "O", 40, 40, {x(24)}},
      {"\x1b", "O", 40, 41, {esc, {'O', 24}}},
      {"\x1b", "[B", 100, 100, {x(80)}},
      {"\x1b", "[B", 0, 0, {x(80)}},
      {"\x1b", "[B", 0, 1, {esc, {'[', 26}, {'B', 48}}},
  };
  for (const Timed& c : cases) {
    for (bool lookedAtTheClock : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(std::string(c.first) + " | " + c.rest) + " after " + std::to_string(c.after) +
                   " ms of " + std::to_string(c.delay) + (lookedAtTheClock ? ", the clock read first" : ""));
      KeyDecoder decoder{milliseconds(c.delay)};
      std::vector<Key> keys;
      for (const char* b = c.first; *b; ++b) decoder.feed(static_cast<uint8_t>(*b), milliseconds(0), keys);
      if (lookedAtTheClock) decoder.elapse(milliseconds(c.after), keys);
      for (const char* b = c.rest; *b; ++b)
        decoder.feed(static_cast<uint8_t>(*b), milliseconds(b == c.rest ? c.after : 0), keys);
      decoder.elapse(milliseconds(1000), keys);
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(KeyDecoder, EscDelayFromTheEnvironment) {
  EXPECT_EQ(pc::escDelayFrom("100"), milliseconds(100));
  EXPECT_EQ(pc::escDelayFrom("0"), milliseconds(0));
  for (const char* invalid : {static_cast<const char*>(nullptr), "", "abc", "-5", "10ms"})
    EXPECT_EQ(pc::escDelayFrom(invalid), KeyDecoder::kDefaultEscDelay) << (invalid ? invalid : "unset");
  EXPECT_EQ(pc::escDelayFrom("99999999999"), KeyDecoder::kDefaultEscDelay);
}

// Whatever came before, once it is settled the next key is read as it is.
TEST(KeyDecoder, NoInputLeavesTheDecoderUnableToReadTheNextKey) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 12), pick(0, 5);
  const uint8_t interesting[] = {0x1b, '[', 'O', ';', '1', 0xc3};
  for (int round = 0; round < 5000; ++round) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (int i = length(random); i > 0; --i) {
      int choice = pick(random);
      uint8_t b = choice < 3 ? interesting[pick(random)] : static_cast<uint8_t>(byte(random));
      decoder.feed(b, milliseconds(0), keys);
    }
    decoder.elapse(milliseconds(1000), keys);
    keys.clear();
    decoder.feed('q', milliseconds(1000), keys);
    ASSERT_EQ(keys, (std::vector<Key>{Key{'q', 16}})) << "round " << round;
  }
}

}  // namespace
