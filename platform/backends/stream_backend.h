#pragma once
// Console output as text on standard output (error messages on standard
// error, without colours), code page 437 turned into UTF-8. Escape sequences
// (colours, the progress line drawn over itself) only when standard output
// is a terminal that takes them (TERM set, and not "dumb"); colours not when
// NO_COLOR is set to anything (7 on 0 is the terminal's own default
// colours). Keys are read from the terminal (standard input) while the
// program runs.
#include <string>

#include "platform/hardware/backend.h"
#include "platform/backends/terminal_keys.h"

namespace pc {

class StreamBackend : public Backend {
 public:
  // `outputFd` is where the text goes, `errorFd` where the error messages go;
  // colours follow the rule above.
  explicit StreamBackend(int outputFd = 1, int errorFd = 2);
  ~StreamBackend() override;

  Kind kind() const override { return Kind::Stream; }
  void start(Hardware& machine) override;
  void stop() override;
  void consoleText(std::string_view cp437, uint8_t attribute, ConsoleStream stream) override;
  void consoleLineEnd(ConsoleStream stream) override;
  void progressLine(std::string_view cp437) override;
  size_t progressWidth() const override;
  void flush(Hardware& machine) override;
  void pollInput(Hardware& machine) override;
  void idle(Hardware& machine) override;

  void writePending();

  // The error of the first write to standard output that failed (a full
  // disk, a closed pipe), or 0. Output after it is dropped.
  int outputError() const { return outputError_; }

 private:
  void writeOutput(std::string_view bytes);

  void setAttribute(uint8_t attribute);

  int outputFd_;
  int errorFd_;
  bool terminal_;  // a terminal that takes escape sequences
  bool colour_;
  int currentAttribute_ = 0x07;
  int outputError_ = 0;
  bool atLineStart_ = true;  // no text after the last line end: a progress line may take the line
  std::string pending_;
  TerminalKeys keys_;
};

// The ANSI SGR sequence for a PC attribute (foreground, background 0-7, blink).
std::string ansiColour(uint8_t attribute);

}  // namespace pc
