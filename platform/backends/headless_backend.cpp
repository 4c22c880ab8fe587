/*
 * Plays a scripted user to a running machine and records what the program puts out. Polling moves
 * due keys and clicks from the front of the script into the keyboard and mouse, while idling
 * advances the clock and counts down a pause at the front. Screen reads go to the machine's
 * console, so they work only between start and stop.
 */
#include "platform/backends/headless_backend.h"

#include "platform/common/cp437.h"
#include "platform/hardware/hardware.h"

namespace pc {

void HeadlessBackend::type(std::string_view characters) {
  for (char c : characters) type(Key{static_cast<uint8_t>(c), 0});
}

std::string HeadlessBackend::transcript() const {
  std::string out;
  for (const auto& segment : segments_) out += segment.text;
  return out;
}

Hardware& HeadlessBackend::machine() const {
  if (!machine_) throw std::logic_error("headless: the screen is read while no machine runs");
  return *machine_;
}

uint8_t HeadlessBackend::characterAt(int row, int column) const { return machine().console().characterAt(row, column); }

uint8_t HeadlessBackend::attributeAt(int row, int column) const { return machine().console().attributeAt(row, column); }

std::string HeadlessBackend::textAt(int row, int column, int length, Encoding encoding) const {
  std::string cp437;
  for (int i = 0; i < length; ++i) cp437 += static_cast<char>(characterAt(row, column + i));
  // The length counts screen cells; converted to UTF-8, the result can hold more bytes than that.
  return encoding == Encoding::Utf8 ? cp437::toUtf8(cp437) : cp437;
}

std::string HeadlessBackend::screenRow(int row, Encoding encoding) const {
  return textAt(row, 1, Console::kColumns, encoding);
}

std::string HeadlessBackend::screenText(Encoding encoding) const {
  std::string out;
  for (int row = 1; row <= Console::kRows; ++row) out += screenRow(row, encoding) + "\n";
  return out;
}

std::vector<uint8_t> HeadlessBackend::attributesAt(int row, int column, int length) const {
  std::vector<uint8_t> out;
  for (int i = 0; i < length; ++i) out.push_back(attributeAt(row, column + i));
  return out;
}

void HeadlessBackend::consoleText(std::string_view cp437, uint8_t attribute, ConsoleStream stream) {
  if (stream == ConsoleStream::Error) errors_ += cp437;
  // Text in the same attribute joins the last segment, but never a line end: that has attribute 0,
  // and text in attribute 0 would otherwise merge into it.
  if (!segments_.empty() && segments_.back().attribute == attribute && segments_.back().text != "\n")
    segments_.back().text += cp437;
  else
    segments_.push_back({std::string(cp437), attribute});
}

void HeadlessBackend::consoleLineEnd(ConsoleStream stream) {
  if (stream == ConsoleStream::Error) errors_ += '\n';
  segments_.push_back({"\n", 0});
}

void HeadlessBackend::pollInput(Hardware& machine) {
  while (!script_.empty() && script_.front().pauseTicks == 0) {
    const Click& click = script_.front().click;
    if (click.times > 0) {
      // Keys already queued must be read first, so the click stays at the front for a later poll.
      if (!machine.keyboard().empty()) break;
      for (int i = 0; i < click.times; ++i) {
        machine.mouse().report(0, true, click.row, click.column);
        machine.mouse().report(0, false, click.row, click.column);
      }
      script_.pop_front();
      break;  // the keys after it come once the program has seen it
    } else if (!machine.keyboard().push(script_.front().key)) {
      // The keyboard did not take the key; it stays in the script and is offered again.
      break;
    }
    script_.pop_front();
  }
}

void HeadlessBackend::idle(Hardware& machine) {
  // The count carries over from one wait to the next. With a limit of 100, the 101st call throws
  // before the clock moves.
  if (++idleTicks_ > idleLimit_)
    throw HeadlessTimeout("headless: the program waits for a key the script does not give");
  machine.clock().advance(1);
  // After pause(3) the third call removes the step, and the next poll delivers what follows.
  if (!script_.empty() && script_.front().pauseTicks > 0 && --script_.front().pauseTicks == 0) script_.pop_front();
}

void HeadlessBackend::tone(Hardware&, int frequency, double ticks) { tones_.push_back({frequency, ticks}); }

}  // namespace pc
