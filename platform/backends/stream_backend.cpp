#include "platform/backends/stream_backend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/common/cp437.h"
#include "platform/hardware/hardware.h"
#include "platform/host/descriptor_io.h"
#include "platform/host/terminal.h"

namespace pc {

namespace {
// PC colour number (0-7) to ANSI colour number.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal that takes escape sequences: a dumb one, or one of no known kind, shows them as they are.
bool takesEscapes(int fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(fd) == 1 && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// NO_COLOR counts when it holds anything (no-color.org).
bool colourRefused() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && *noColour != '\0';
}

}  // namespace

std::string ansiColour(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  if (foreground == 7 && background == 0 && !(attribute & 0x80)) return "\x1b[0m";
  std::string sgr = "\x1b[0";
  sgr += ";" + std::to_string(foreground >= 8 ? 90 + kAnsi[foreground - 8] : 30 + kAnsi[foreground]);
  if (background != 0) sgr += ";" + std::to_string(40 + kAnsi[background]);
  if (attribute & 0x80) sgr += ";5";
  return sgr + "m";
}

StreamBackend::StreamBackend(int outputFd, int errorFd)
    : outputFd_(outputFd),
      errorFd_(errorFd),
      terminal_(takesEscapes(outputFd)),
      colour_(terminal_ && !colourRefused()) {}

StreamBackend::~StreamBackend() { stop(); }

// Keys are read from the terminal, without echo, while the program runs. A
// signal that ends or suspends the program leaves no colour set in the shell;
// after a resume the current colour is set again.
void StreamBackend::start(Hardware&) {
  if (colour_) {
    terminal::setModeSequences("", "\x1b[0m", outputFd_);
    terminal::setResumeCallback([this] { currentAttribute_ = 0x07; });
  }
  terminal::take();
}

void StreamBackend::stop() {
  if (colour_ && currentAttribute_ != 0x07) setAttribute(0x07);
  writePending();
  if (colour_) {
    terminal::setModeSequences("", "", outputFd_);
    terminal::setResumeCallback(nullptr);
  }
  terminal::release();
}

void StreamBackend::setAttribute(uint8_t attribute) {
  if (!colour_ || attribute == currentAttribute_) return;
  pending_ += ansiColour(attribute);
  currentAttribute_ = attribute;
}

// An error message is written at once, after what standard output holds so
// far, so that on a terminal both appear in the order they were printed.
void StreamBackend::consoleText(std::string_view cp437, uint8_t attribute, ConsoleStream stream) {
  if (stream == ConsoleStream::Error) {
    if (colour_ && currentAttribute_ != 0x07) setAttribute(0x07);
    writePending();
    writeAll(errorFd_, cp437::toUtf8(cp437));
    return;
  }
  setAttribute(attribute);
  pending_ += cp437::toUtf8(cp437);
  if (!cp437.empty()) atLineStart_ = false;
}

void StreamBackend::consoleLineEnd(ConsoleStream stream) {
  if (stream == ConsoleStream::Error) {
    writePending();
    writeAll(errorFd_, "\n");
    return;
  }
  // The line end in the terminal's default colours, so no colour bleeds into
  // the next line or the shell.
  if (colour_ && currentAttribute_ != 0x07) {
    pending_ += "\x1b[0m";
    currentAttribute_ = 0x07;
  }
  pending_ += '\n';
  // A line is written when it ends; an empty one goes with what follows it
  // (one write for the blank line and the next).
  bool emptyLine = atLineStart_;
  atLineStart_ = true;
  if (!emptyLine) writePending();
}

// One column less than the terminal has, so that the cursor stays on the line.
size_t StreamBackend::progressWidth() const {
  struct winsize size {};
  size_t columns = ::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  return columns - 1;
}

// Drawn over the line the cursor is on, cut to the terminal's width so that
// it never wraps, and erased again with nothing left of it.
void StreamBackend::progressLine(std::string_view cp437) {
  if (!terminal_ || !atLineStart_) return;
  if (colour_ && currentAttribute_ != 0x07) setAttribute(0x07);
  pending_ += '\r';
  pending_ += cp437::toUtf8(cp437.substr(0, progressWidth()));
  pending_ += "\x1b[K";
  writePending();
}

void StreamBackend::writePending() {
  if (pending_.empty()) return;
  writeOutput(pending_);
  pending_.clear();
}

void StreamBackend::writeOutput(std::string_view bytes) {
  if (outputError_ != 0) return;
  errno = 0;
  if (!writeAll(outputFd_, bytes)) outputError_ = errno != 0 ? errno : EIO;
}

void StreamBackend::flush(Hardware&) { writePending(); }

void StreamBackend::pollInput(Hardware& machine) { keys_.poll(machine.keyboard()); }

void StreamBackend::idle(Hardware& machine) { keys_.wait(machine.clock().nextTickDue()); }

}  // namespace pc
