#include "platform/backends/screen_backend.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/hardware/hardware.h"
#include "platform/host/descriptor_io.h"
#include "platform/host/terminal.h"

namespace pc {

namespace {

// Alternate screen, no automatic wrap (the last column of the last row can be
// written without a scroll), cursor hidden until the program shows it.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Default colours and cursor style, cursor shown, wrap on, no mouse reports,
// normal screen.
constexpr std::string_view kLeave = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1006l\x1b[?1000l\x1b[?1049l";
// Button presses and releases (and the wheel) reported in the SGR form.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

constexpr std::string_view kBell = "\a";

}  // namespace

ColourDepth ScreenBackend::colourDepthFor(const char* term, const char* colourTerm) {
  if (colourTerm && *colourTerm) return ColourDepth::Sixteen;
  std::string_view t = term ? term : "";
  // Terminals known to keep to the 8 colours of the ANSI standard.
  for (std::string_view eight : {"linux", "vt100", "vt102", "vt220", "ansi", "cons25", "dumb"})
    if (t == eight) return ColourDepth::Eight;
  return t.empty() ? ColourDepth::Eight : ColourDepth::Sixteen;
}

ScreenBackend::ScreenBackend(int outputFd)
    : outputFd_(outputFd),
      renderer_(colourDepthFor(std::getenv("TERM"), std::getenv("COLORTERM"))),
      placement_(std::getenv("DOS_SCREEN_PLACE")) {}

ScreenBackend::Origin ScreenBackend::originFor(int columns, int rows, const char* placement) {
  if (placement && std::string_view(placement) == "top-left") return {};
  return {std::max(0, (rows - ScreenImage::kRows) / 2), std::max(0, (columns - ScreenImage::kColumns) / 2)};
}

ScreenBackend::~ScreenBackend() { stop(); }

void ScreenBackend::write(const std::string& bytes) { writeAll(outputFd_, bytes); }

void ScreenBackend::setModeSequences() {
  std::string enter(kEnter);
  if (mouseOn_) enter += kMouseOn;
  terminal::setModeSequences(enter, kLeave, outputFd_);
}

void ScreenBackend::start(Hardware&) {
  setModeSequences();
  terminal::setResumeCallback([this] {
    renderer_.invalidate();
    sizeChanged_ = true;
  });
  terminal::setResizeCallback([this] { sizeChanged_ = true; });
  started_ = terminal::take();
  if (!started_) forgetTerminal();
  renderer_.invalidate();
  sizeChanged_ = true;
}

void ScreenBackend::stop() {
  if (!started_) return;
  started_ = false;
  terminal::release();
  forgetTerminal();
}

void ScreenBackend::forgetTerminal() {
  terminal::setResumeCallback(nullptr);
  terminal::setResizeCallback(nullptr);
  terminal::setModeSequences("", "", outputFd_);
}

ScreenImage ScreenBackend::imageOf(Hardware& machine) {
  ScreenImage image;
  const Memory& memory = machine.memory();
  const uint16_t segment = machine.console().videoSegment();
  for (int cell = 0; cell < ScreenImage::kCells; ++cell)
    image.cells[cell] = memory.read16(segment, static_cast<uint16_t>(cell * 2));
  const Console& console = machine.console();
  image.cursorRow = console.row();
  image.cursorColumn = console.column();
  image.cursorVisible = console.cursorVisible();
  image.cursorStart = console.cursorStart();
  image.cursorEnd = console.cursorEnd();
  return image;
}

void ScreenBackend::checkSize() {
  terminal::dispatchEvents();
  if (!sizeChanged_) return;
  sizeChanged_ = false;
  terminal::Size size = terminal::size();
  // An unknown size is taken to fit.
  tooSmall_ = size.columns > 0 && (size.columns < ScreenImage::kColumns || size.rows < ScreenImage::kRows);
  origin_ = originFor(size.columns, size.rows, placement_);
  renderer_.setOrigin(origin_.rows, origin_.columns);
  // A terminal that grew or shrank has cut or moved what it showed.
  renderer_.invalidate();
  noticeDue_ = tooSmall_;
  lastSize_ = size;
}

void ScreenBackend::flush(Hardware& machine) {
  if (!started_) return;
  checkSize();
  if (noticeDue_) {
    noticeDue_ = false;
    write(tooSmallNotice(lastSize_.columns, lastSize_.rows));
  }
  if (tooSmall_) return;
  write(renderer_.render(imageOf(machine)));
}

void ScreenBackend::reportMouse(Hardware&, bool on) {
  if (on == mouseOn_) return;
  mouseOn_ = on;
  if (!started_) return;
  setModeSequences();
  write(std::string(on ? kMouseOn : kMouseOff));
}

void ScreenBackend::passMouseReports(Hardware& machine) {
  for (const MouseReport& report : keys_.takeMouseReports()) {
    if (!mouseOn_ || tooSmall_) continue;
    const int row = report.row - origin_.rows, column = report.column - origin_.columns;
    // A click beside the screen is no click on it.
    if (row < 1 || row > ScreenImage::kRows || column < 1 || column > ScreenImage::kColumns) continue;
    machine.mouse().report(report.button, report.pressed, row, column);
  }
}

void ScreenBackend::pollInput(Hardware& machine) {
  if (!started_) return;
  checkSize();
  // Keys typed while the screen cannot be seen would act unseen: dropped.
  if (tooSmall_)
    keys_.drop();
  else
    keys_.poll(machine.keyboard());
  passMouseReports(machine);
}

void ScreenBackend::idle(Hardware& machine) {
  const auto until = machine.clock().nextTickDue();
  if (started_)
    keys_.wait(until);
  else
    std::this_thread::sleep_until(std::max(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
}

void ScreenBackend::tone(Hardware&, int, double ticks) {
  // The tones of one sound follow each other without a pause: one bell for them all.
  auto now = std::chrono::steady_clock::now();
  const auto pause = std::chrono::duration<double>(Clock::kSecondsPerTick);
  if (now > lastToneEnd_ + pause && started_) write(std::string(kBell));
  lastToneEnd_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::max(ticks, 0.0) * Clock::kSecondsPerTick));
}

}  // namespace pc
