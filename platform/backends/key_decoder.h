#pragma once
// Terminal input to PC keys: the bytes a terminal sends (characters in UTF-8,
// control characters, escape sequences of xterm, tmux, screen, rxvt and the
// Linux console) become the (character, scan code) pairs a PC keyboard gives.
// A lone Esc is told from the start of a sequence by time: it is Esc when no
// byte follows within the Esc delay. Sequences that name no PC key are
// swallowed whole. Mouse reports in the SGR form (CSI < b ; x ; y M or m) are
// kept for the mouse, the wheel's turned into Up and Down keys. The decoder holds no clock and reads nothing from
// outside: what it gives depends only on the bytes and the times between them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/hardware/keyboard.h"

namespace pc {

// A mouse button pressed or released on a terminal cell (1-based), the
// buttons numbered as the PC's mouse driver does: 0 left, 1 right, 2 middle.
struct MouseReport {
  int button = 0;
  bool pressed = false;
  int row = 0, column = 0;
  bool operator==(const MouseReport&) const = default;
};

class KeyDecoder {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDefaultEscDelay{40};

  explicit KeyDecoder(Duration escDelay = kDefaultEscDelay);

  // One byte, arrived `sinceLast` after the byte before it. Keys it completes
  // are appended to `keys`. A byte that comes within the Esc delay (at exactly
  // the delay too) continues a pending sequence.
  void feed(uint8_t byte, Duration sinceLast, std::vector<Key>& keys);
  // No byte came for `sinceLast` since the last one: once more than the Esc
  // delay has passed, a pending Esc is Esc and a cut-off sequence is settled.
  // Both calls draw the line at the same moment, so a byte that arrives at
  // the delay gives the same keys whether elapse() was called before it or not.
  void elapse(Duration sinceLast, std::vector<Key>& keys);
  // True while an Esc or an escape sequence waits for its next byte; elapse()
  // settles it once more than escDelay() has passed since the last byte.
  bool pending() const { return state_ != State::Ground && state_ != State::Utf8; }
  Duration escDelay() const { return escDelay_; }
  // The mouse reports completed since the last call.
  std::vector<MouseReport> takeMouseReports();

 private:
  enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8 };

  void ground(uint8_t byte, std::vector<Key>& keys);
  void escape(uint8_t byte, std::vector<Key>& keys);
  void sequence(uint8_t byte, std::vector<Key>& keys);
  void utf8(uint8_t byte, std::vector<Key>& keys);
  void settle(std::vector<Key>& keys);
  bool delayPassed(Duration sinceLast) const { return sinceLast > escDelay_; }
  void startSequence(State state);
  void finishCsi(uint8_t final, std::vector<Key>& keys);
  void finishSs3(uint8_t final, std::vector<Key>& keys);
  void finishMouse(uint8_t final, std::vector<Key>& keys);
  int modifiers() const;

  Duration escDelay_;
  State state_ = State::Ground;
  // The sequence being read: its numeric parameters and whether it carries a
  // private marker or intermediate bytes (then it is no key).
  static constexpr int kMaxParameters = 4;
  int parameters_[kMaxParameters] = {};
  int parameterCount_ = 0;
  bool foreign_ = false;
  bool mouse_ = false;  // the sequence began "CSI <": a mouse report
  std::vector<MouseReport> mouseReports_;
  // A UTF-8 character being read.
  char character_[4] = {};
  size_t characterLength_ = 0;  // its bytes in all
  size_t characterRead_ = 0;    // its bytes so far
  bool discard_ = false;        // Alt with a character: no PC key
};

// The Esc delay set by ESCDELAY (milliseconds), the default when it is unset
// or not a number.
KeyDecoder::Duration escDelayFrom(const char* value);

// Bytes with the time between each and the one before, decoded by a fresh
// decoder and settled at the end.
struct TimedByte {
  uint8_t byte;
  KeyDecoder::Duration sinceLast;
};
std::vector<Key> decodeKeys(std::span<const TimedByte> input,
                            KeyDecoder::Duration escDelay = KeyDecoder::kDefaultEscDelay);
// Bytes that arrived together.
std::vector<Key> decodeKeys(std::string_view bytes, KeyDecoder::Duration escDelay = KeyDecoder::kDefaultEscDelay);

}  // namespace pc
