#pragma once
// The 80 x 25 video memory shown in the terminal's alternate screen. The
// screen is sent whenever the program waits (a key poll, a clock read, a
// tone), only the cells that changed; a suspend or a resize redraws it all,
// and a terminal smaller than 80 x 25 shows a notice instead (keys typed
// while it shows are dropped: nobody sees what they would do). In a larger
// terminal the screen stands in the middle (DOS_SCREEN_PLACE=top-left keeps
// it in the corner). Keys come from the terminal, decoded into PC keys; once
// the program resets the mouse, the terminal reports its mouse too. A chime
// rings the terminal's bell once.
// Without a terminal on standard input nothing is shown, no key ever arrives
// and a wait only sleeps.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/hardware/backend.h"
#include "platform/backends/screen_render.h"
#include "platform/backends/terminal_keys.h"
#include "platform/host/terminal.h"

namespace pc {

class ScreenBackend : public Backend {
 public:
  // Output goes to `outputFd`; input comes from the terminal on standard input.
  explicit ScreenBackend(int outputFd = 1);
  ~ScreenBackend() override;
  ScreenBackend(const ScreenBackend&) = delete;
  ScreenBackend& operator=(const ScreenBackend&) = delete;

  Kind kind() const override { return Kind::Screen; }
  void start(Hardware& machine) override;
  void stop() override;
  void flush(Hardware& machine) override;
  void pollInput(Hardware& machine) override;
  void idle(Hardware& machine) override;
  void tone(Hardware& machine, int frequency, double ticks) override;
  void reportMouse(Hardware& machine, bool on) override;

  // The colours a terminal of this TERM and COLORTERM shows.
  static ColourDepth colourDepthFor(const char* term, const char* colourTerm);

  // Where the screen's top-left cell stands in a terminal of this size: the
  // cells above it and left of it. `placement` is DOS_SCREEN_PLACE: centred
  // unless it is "top-left".
  struct Origin {
    int rows = 0, columns = 0;
    bool operator==(const Origin&) const = default;
  };
  static Origin originFor(int columns, int rows, const char* placement);

 private:
  // What the machine's screen shows now.
  static ScreenImage imageOf(Hardware& machine);
  void write(const std::string& bytes);
  // After a resize or a resume: whether the screen fits, and where it stands.
  void checkSize();
  // The mode sequences for the terminal, with mouse reporting when it is on.
  void setModeSequences();
  // Mouse reports of the terminal to the machine's mouse, in screen cells.
  void passMouseReports(Hardware& machine);
  // No more callbacks or mode sequences for this backend.
  void forgetTerminal();

  int outputFd_;
  bool started_ = false;
  bool tooSmall_ = false;
  bool sizeChanged_ = true;  // the terminal's size is to be checked before the next render
  bool noticeDue_ = false;   // the too-small notice is to be written at the next flush
  bool mouseOn_ = false;
  Origin origin_;
  terminal::Size lastSize_;
  ScreenRenderer renderer_;
  TerminalKeys keys_;
  const char* placement_;  // DOS_SCREEN_PLACE
  std::chrono::steady_clock::time_point lastToneEnd_{};
};

}  // namespace pc
