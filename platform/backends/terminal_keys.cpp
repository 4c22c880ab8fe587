#include "platform/backends/terminal_keys.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/terminal.h"

namespace pc {

TerminalKeys::TerminalKeys() : TerminalKeys(escDelayFrom(std::getenv("ESCDELAY"))) {}

TerminalKeys::TerminalKeys(KeyDecoder::Duration escDelay) : decoder_(escDelay) {}

void TerminalKeys::poll(Keyboard& keyboard) {
  using std::chrono::duration_cast;
  std::vector<Key> keys;
  // Keys not yet taken keep the rest in the terminal until there is room.
  if (decoded_.empty()) {
    const std::string bytes = terminal::readAvailable();
    const auto now = std::chrono::steady_clock::now();
    const auto sinceLast = duration_cast<KeyDecoder::Duration>(now - lastByte_);
    if (!bytes.empty()) {
      // Bytes read together arrived together.
      for (size_t i = 0; i < bytes.size(); ++i)
        decoder_.feed(static_cast<uint8_t>(bytes[i]), i == 0 ? sinceLast : KeyDecoder::Duration(0), keys);
      lastByte_ = now;
    }
    decoder_.elapse(duration_cast<KeyDecoder::Duration>(std::chrono::steady_clock::now() - lastByte_), keys);
    decoded_.insert(decoded_.end(), keys.begin(), keys.end());
  }
  while (!decoded_.empty() && keyboard.push(decoded_.front())) decoded_.pop_front();
}

void TerminalKeys::wait(std::chrono::steady_clock::time_point until) {
  using namespace std::chrono;
  if (decoder_.pending()) until = std::min(until, lastByte_ + decoder_.escDelay());
  // Rounded up, so the wait does not end just before the moment it waits for.
  auto wait = duration_cast<milliseconds>(until - steady_clock::now()) + milliseconds(1);
  terminal::waitForInput(std::max(wait, milliseconds(1)));
}

}  // namespace pc
