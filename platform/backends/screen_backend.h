#pragma once
// The 80 x 25 video memory shown in the terminal's alternate screen. The
// screen is sent whenever the program waits (a key poll, a clock read, a
// tone), only the cells that changed; a suspend or a resize redraws it all,
// and a terminal smaller than 80 x 25 shows a notice instead. Keys come from
// the terminal, decoded into PC keys; a chime rings the terminal's bell once.
// Without a terminal on standard input nothing is shown, no key ever arrives
// and a wait only sleeps.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/hardware/backend.h"
#include "platform/backends/screen_render.h"
#include "platform/backends/terminal_keys.h"

namespace pc {

class ScreenBackend : public Backend {
 public:
  // Output goes to `outputFd`; input comes from the terminal on standard input.
  explicit ScreenBackend(int outputFd = 1);
  ~ScreenBackend() override;
  ScreenBackend(const ScreenBackend&) = delete;
  ScreenBackend& operator=(const ScreenBackend&) = delete;

  Kind kind() const override { return Kind::Screen; }
  void start(Machine& machine) override;
  void stop() override;
  void flush(Machine& machine) override;
  void pollInput(Machine& machine) override;
  void idle(Machine& machine) override;
  void tone(Machine& machine, int frequency, double ticks) override;

  // The colours a terminal of this TERM and COLORTERM shows.
  static ColourDepth colourDepthFor(const char* term, const char* colourTerm);

 private:
  // What the machine's screen shows now.
  static ScreenImage imageOf(Machine& machine);
  void write(const std::string& bytes);
  // No more callbacks or mode sequences for this backend.
  void forgetTerminal();

  int outputFd_;
  bool started_ = false;
  bool tooSmall_ = false;
  bool sizeChanged_ = true;  // the terminal's size is to be checked before the next render
  ScreenRenderer renderer_;
  TerminalKeys keys_;
  std::chrono::steady_clock::time_point lastToneEnd_{};
};

}  // namespace pc
