#include "platform/headless_backend.h"

#include "platform/machine.h"

namespace pc {

void HeadlessBackend::type(std::string_view characters) {
  for (char c : characters) type(Key{static_cast<uint8_t>(c), 0});
}

std::string HeadlessBackend::transcript() const {
  std::string out;
  for (const auto& segment : segments_) out += segment.text;
  return out;
}

void HeadlessBackend::consoleText(std::string_view cp437, uint8_t attribute) {
  if (!segments_.empty() && segments_.back().attribute == attribute && segments_.back().text != "\n")
    segments_.back().text += cp437;
  else
    segments_.push_back({std::string(cp437), attribute});
}

void HeadlessBackend::consoleLineEnd() { segments_.push_back({"\n", 0}); }

void HeadlessBackend::pollInput(Machine& machine) {
  while (!script_.empty() && script_.front().pauseTicks == 0) {
    if (!machine.keyboard().push(script_.front().key)) break;
    script_.pop_front();
  }
}

void HeadlessBackend::idle(Machine& machine) {
  if (++idleTicks_ > idleLimit_) throw HeadlessTimeout("headless: the program waits for a key the script does not give");
  machine.clock().advance(1);
  if (!script_.empty() && script_.front().pauseTicks > 0 && --script_.front().pauseTicks == 0) script_.pop_front();
}

void HeadlessBackend::tone(Machine&, int frequency, double ticks) { tones_.push_back({frequency, ticks}); }

}  // namespace pc
