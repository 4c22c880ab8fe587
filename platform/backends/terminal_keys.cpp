#include "platform/backends/terminal_keys.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/terminal.h"

namespace pc {

TerminalKeys::TerminalKeys() : TerminalKeys(escDelayFrom(std::getenv("ESCDELAY"))) {}

TerminalKeys::TerminalKeys(KeyDecoder::Duration escDelay) : decoder_(escDelay) {}

void TerminalKeys::readTyped(std::vector<Key>& keys) {
  const std::string bytes = terminal::readAvailable();
  if (bytes.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // Rounded up to the decoder's whole milliseconds: a byte 40.3 ms after the
  // last came after a delay of 40 ms.
  const auto sinceLast = std::chrono::ceil<KeyDecoder::Duration>(now - lastByte_);
  // Bytes read together arrived together.
  for (size_t i = 0; i < bytes.size(); ++i)
    decoder_.feed(static_cast<uint8_t>(bytes[i]), i == 0 ? sinceLast : KeyDecoder::Duration(0), keys);
  lastByte_ = now;
}

void TerminalKeys::poll(Keyboard& keyboard) {
  using std::chrono::duration_cast;
  // Keys not yet taken keep the rest in the terminal until there is room.
  if (decoded_.empty()) {
    std::vector<Key> keys;
    readTyped(keys);
    // An Esc byte may have waited unread while the program was busy, so the
    // time it was read says nothing: this poll waits, at most the Esc delay,
    // for the rest of a sequence and then decides. A program that polls
    // between two long jobs sees Esc before the next one.
    while (decoder_.pending()) {
      auto left = lastByte_ + decoder_.escDelay() - std::chrono::steady_clock::now();
      if (left <= left.zero()) break;
      terminal::waitForInput(duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1));
      readTyped(keys);
    }
    decoder_.elapse(std::chrono::ceil<KeyDecoder::Duration>(std::chrono::steady_clock::now() - lastByte_), keys);
    decoded_.insert(decoded_.end(), keys.begin(), keys.end());
  }
  while (!decoded_.empty() && keyboard.push(decoded_.front())) decoded_.pop_front();
}

void TerminalKeys::drop() {
  std::vector<Key> keys;
  readTyped(keys);
  decoder_.elapse(std::chrono::duration_cast<KeyDecoder::Duration>(std::chrono::steady_clock::now() - lastByte_), keys);
  decoded_.clear();
}

void TerminalKeys::wait(std::chrono::steady_clock::time_point until) {
  using namespace std::chrono;
  if (decoder_.pending()) until = std::min(until, lastByte_ + decoder_.escDelay());
  // Rounded up, so the wait does not end just before the moment it waits for.
  auto wait = duration_cast<milliseconds>(until - steady_clock::now()) + milliseconds(1);
  terminal::waitForInput(std::max(wait, milliseconds(1)));
}

}  // namespace pc
