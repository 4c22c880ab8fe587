#pragma once
// Keys typed on the terminal, moved into the keyboard buffer: what is read is
// decoded into PC keys (with the Esc delay of ESCDELAY), and keys wait here
// while the buffer is full, so typing ahead or a paste loses none. Without a
// terminal no key ever comes and a wait just sleeps.
#include <chrono>
#include <deque>
#include <vector>

#include "platform/backends/key_decoder.h"
#include "platform/hardware/keyboard.h"

namespace pc {

class TerminalKeys {
 public:
  TerminalKeys();  // the Esc delay from ESCDELAY
  explicit TerminalKeys(KeyDecoder::Duration escDelay);

  // Reads what was typed and moves the keys into `keyboard`: without waiting,
  // but for an Esc that waits for the rest of a sequence (at most the Esc
  // delay), so that the poll decides it.
  void poll(Keyboard& keyboard);
  // Waits until input arrives or `until`; no longer than a pending Esc needs
  // to be settled.
  void wait(std::chrono::steady_clock::time_point until);
  // Reads what was typed and throws the keys away (nobody saw what they
  // would do); keys read before and not yet in the buffer go too.
  void drop();
  // The mouse reports read since the last call.
  std::vector<MouseReport> takeMouseReports() { return decoder_.takeMouseReports(); }

 private:
  // Feeds the bytes waiting in the terminal to the decoder.
  void readTyped(std::vector<Key>& keys);

  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point lastByte_{};
  std::deque<Key> decoded_;
};

}  // namespace pc
