#pragma once
// How the virtual PC meets the user: a text stream on standard output, the
// full screen in a terminal, or a headless harness for tests. One is chosen
// when the machine starts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hardware/clock.h"

namespace pc {

class Hardware;

// Where console text goes on the host.
enum class ConsoleStream { Output, Error };

class Backend {
 public:
  enum class Kind { Stream, Screen, Headless };

  virtual ~Backend() = default;
  virtual Kind kind() const = 0;
  virtual Clock::Mode clockMode() const { return Clock::Mode::Host; }

  // Takes the terminal when the machine starts and gives it back when it ends.
  virtual void start(Hardware&) {}
  virtual void stop() {}

  // Console output as a text stream, in code page 437 with its attribute:
  // standard output, or standard error for the error messages (DOS handle 2).
  virtual void consoleText(std::string_view /*cp437*/, uint8_t /*attribute*/, ConsoleStream) {}
  virtual void consoleLineEnd(ConsoleStream) {}
  // A line that shows how far a long task has come, in place of the one shown
  // before; an empty one takes it away. Only a terminal shows it, and the
  // console's text does not hold it.
  virtual void progressLine(std::string_view /*cp437*/) {}
  // The characters a progress line may hold without wrapping; 0 for no limit.
  virtual size_t progressWidth() const { return 0; }

  // The program waits (a key poll, a clock read): make what it showed visible.
  virtual void flush(Hardware&) {}
  // Moves keys that have arrived into the keyboard buffer, without waiting.
  virtual void pollInput(Hardware&) {}
  // Sleeps until input arrives or the next clock tick is due.
  virtual void idle(Hardware&) {}
  // One tone of the speaker; the machine waits its duration afterwards.
  virtual void tone(Hardware&, int /*frequency*/, double /*ticks*/) {}
  // The program wants the mouse (INT 33h reset): report the user's mouse to
  // the machine's mouse from now on, or stop.
  virtual void reportMouse(Hardware&, bool /*on*/) {}
};

}  // namespace pc
