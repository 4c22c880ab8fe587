#pragma once
// PKZIP's progress on a terminal: while a file is read and deflated, its line
// shows the file's name and how much of it is done, and its rate once it has
// taken a few seconds (the time the program was suspended left out). Nothing
// shows for a file done within a tenth of a second, and the line changes at
// most ten times a second; it fits the terminal's width, a long name
// shortened in its middle so that the percentage always shows. clear() takes
// it away before the result lines are printed.
#include <chrono>
#include <cstdint>
#include <string>

namespace pc {

class Backend;

class ZipProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ZipProgressLine(Backend& backend, Clock::time_point start = Clock::now());
  ~ZipProgressLine();

  // `shownName` in code page 437. `now` and `suspended` (how long the
  // program has been suspended so far) for the tests.
  void update(const std::string& shownName, uint64_t done, uint64_t size, Clock::time_point now = Clock::now());
  void update(const std::string& shownName, uint64_t done, uint64_t size, Clock::time_point now,
              Clock::duration suspended);
  void clear();

  // The text of the line, at most `width` characters (0: any number).
  static std::string text(const std::string& shownName, uint64_t done, uint64_t size, double bytesPerSecond,
                          size_t width = 0);

 private:
  Backend& backend_;
  Clock::time_point lastShown_;
  std::string lastText_;
  std::string name_;               // the file being timed
  Clock::time_point fileStart_{};  // when its bytes began to count
  Clock::duration suspendedAtStart_{};
  uint64_t doneAtStart_ = 0;
  bool shown_ = false;
};

}  // namespace pc
