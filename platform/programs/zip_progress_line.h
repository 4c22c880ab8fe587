#pragma once
// PKZIP's progress on a terminal: while a file is read and deflated, its line
// shows the file's name and how much of it is done, and its rate once it has
// taken a few seconds. Nothing shows for a file done within a tenth of a
// second, and the line changes at most ten times a second; clear() takes it
// away before the result lines are printed.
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

  // `shownName` in code page 437; `now` for the tests.
  void update(const std::string& shownName, uint64_t done, uint64_t size, Clock::time_point now = Clock::now());
  void clear();

  // The text of the line.
  static std::string text(const std::string& shownName, uint64_t done, uint64_t size, double bytesPerSecond);

 private:
  Backend& backend_;
  Clock::time_point lastShown_;
  std::string lastText_;
  std::string name_;               // the file being timed
  Clock::time_point fileStart_{};  // when its bytes began to count
  uint64_t doneAtStart_ = 0;
  bool shown_ = false;
};

}  // namespace pc
