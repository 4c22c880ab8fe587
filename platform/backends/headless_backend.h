#pragma once
// The backend for tests: keys come from a script, the clock moves on while the
// program waits, console text and tones are recorded, and the screen is read
// back as characters and attributes.
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/hardware/backend.h"
#include "platform/hardware/keyboard.h"

namespace pc {

// Thrown when a program waits longer than the script allows (a test that would hang).
class HeadlessTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessBackend : public Backend {
 public:
  struct Tone {
    int frequency;
    double ticks;
  };
  struct Segment {
    std::string text;  // code page 437; "\n" for a line end
    uint8_t attribute;
  };

  Kind kind() const override { return Kind::Headless; }
  Clock::Mode clockMode() const override { return Clock::Mode::Virtual; }

  // Script: keys are typed in order; a pause holds back the keys after it until
  // the program has waited that many clock ticks. A click (the left button
  // pressed and let go `times` times on a cell) comes once every key before it
  // has been read, all its presses before the program looks again.
  void type(Key key) { script_.push_back({key, 0, {}}); }
  void type(std::string_view characters);
  void pause(uint32_t ticks) { script_.push_back({Key{}, ticks, {}}); }
  void click(int row, int column, int times = 1) { script_.push_back({Key{}, 0, Click{row, column, times}}); }
  bool scriptDone() const { return script_.empty(); }

  // Longest wait, in clock ticks, before a waiting program is stopped.
  void setIdleLimit(uint64_t ticks) { idleLimit_ = ticks; }

  // The screen shown (the text video memory of the display), rows and columns
  // from 1. Text comes as code page 437 bytes or as UTF-8 with the screen's
  // glyphs (code 0 shows as a blank).
  enum class Encoding { Cp437, Utf8 };
  std::string textAt(int row, int column, int length, Encoding encoding = Encoding::Cp437) const;
  std::string screenRow(int row, Encoding encoding = Encoding::Cp437) const;
  // All 25 rows, each ended by "\n".
  std::string screenText(Encoding encoding = Encoding::Utf8) const;
  uint8_t characterAt(int row, int column) const;
  uint8_t attributeAt(int row, int column) const;
  std::vector<uint8_t> attributesAt(int row, int column, int length) const;

  const std::vector<Tone>& tones() const { return tones_; }
  void clearTones() { tones_.clear(); }
  const std::vector<Segment>& segments() const { return segments_; }
  // The console text so far, in code page 437, lines ended by "\n".
  std::string transcript() const;
  // What of it went to the error stream, lines ended by "\n".
  const std::string& errorTranscript() const { return errors_; }
  void clearTranscript() {
    segments_.clear();
    errors_.clear();
  }

  void start(Hardware& machine) override { machine_ = &machine; }
  void stop() override { machine_ = nullptr; }
  void consoleText(std::string_view cp437, uint8_t attribute, ConsoleStream stream) override;
  void consoleLineEnd(ConsoleStream stream) override;
  void pollInput(Hardware& machine) override;
  void idle(Hardware& machine) override;
  void tone(Hardware& machine, int frequency, double ticks) override;

 private:
  struct Click {
    int row = 0, column = 0, times = 0;  // no click when 0 times
  };
  struct Step {
    Key key;
    uint32_t pauseTicks;  // 0 for a key or a click
    Click click;
  };
  Hardware& machine() const;

  Hardware* machine_ = nullptr;
  std::deque<Step> script_;
  std::vector<Tone> tones_;
  std::vector<Segment> segments_;
  std::string errors_;
  uint64_t idleTicks_ = 0;
  uint64_t idleLimit_ = 20'000'000;
};

}  // namespace pc
