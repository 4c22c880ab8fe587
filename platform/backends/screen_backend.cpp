#include "platform/backends/screen_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/board/machine.h"
#include "platform/host/terminal.h"

namespace pc {

namespace {

// Alternate screen, no automatic wrap (the last column of the last row can be
// written without a scroll), cursor hidden until the program shows it.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Default colours and cursor style, cursor shown, wrap on, normal screen.
constexpr std::string_view kLeave = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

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
      decoder_(escDelayFrom(std::getenv("ESCDELAY"))) {}

ScreenBackend::~ScreenBackend() { stop(); }

void ScreenBackend::write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(outputFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void ScreenBackend::start(Machine&) {
  terminal::setModeSequences(kEnter, kLeave, outputFd_);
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

ScreenImage ScreenBackend::imageOf(Machine& machine) {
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

void ScreenBackend::flush(Machine& machine) {
  if (!started_) return;
  terminal::dispatchEvents();
  if (sizeChanged_) {
    sizeChanged_ = false;
    terminal::Size size = terminal::size();
    // An unknown size is taken to fit.
    tooSmall_ = size.columns > 0 && (size.columns < ScreenImage::kColumns || size.rows < ScreenImage::kRows);
    // A terminal that grew or shrank has cut or moved what it showed.
    renderer_.invalidate();
    if (tooSmall_) write(tooSmallNotice(size.columns, size.rows));
  }
  if (tooSmall_) return;
  write(renderer_.render(imageOf(machine)));
}

void ScreenBackend::pollInput(Machine& machine) {
  if (!started_) return;
  using namespace std::chrono;
  const std::string bytes = terminal::readAvailable();
  const auto now = steady_clock::now();
  const auto sinceLast = duration_cast<KeyDecoder::Duration>(now - lastByte_);
  std::vector<Key> keys;
  if (!bytes.empty()) {
    // Bytes read together arrived together.
    for (size_t i = 0; i < bytes.size(); ++i)
      decoder_.feed(static_cast<uint8_t>(bytes[i]), i == 0 ? sinceLast : KeyDecoder::Duration(0), keys);
    lastByte_ = now;
  } else if (decoder_.pending()) {
    decoder_.elapse(sinceLast, keys);
  }
  decoded_.insert(decoded_.end(), keys.begin(), keys.end());
  // Keys wait here while the keyboard buffer is full, so a paste loses none.
  while (!decoded_.empty() && machine.keyboard().push(decoded_.front())) decoded_.pop_front();
}

void ScreenBackend::idle(Machine& machine) {
  using namespace std::chrono;
  auto now = steady_clock::now();
  auto until = machine.clock().nextTickDue();
  // A lone Esc becomes a key once no more bytes of a sequence follow it.
  if (decoder_.pending()) until = std::min(until, lastByte_ + decoder_.escDelay());
  auto wait = duration_cast<milliseconds>(until - now) + milliseconds(1);
  if (wait < milliseconds(1)) wait = milliseconds(1);
  if (started_)
    terminal::waitForInput(wait);
  else
    std::this_thread::sleep_for(wait);
}

void ScreenBackend::tone(Machine&, int, double ticks) {
  // The tones of one sound follow each other without a pause: one bell for them all.
  auto now = std::chrono::steady_clock::now();
  const auto pause = std::chrono::duration<double>(Clock::kSecondsPerTick);
  if (now > lastToneEnd_ + pause && started_) write(std::string(kBell));
  lastToneEnd_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::max(ticks, 0.0) * Clock::kSecondsPerTick));
}

}  // namespace pc
