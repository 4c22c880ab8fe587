/*
 * Turns repeated byte counts into one backend line. update() notes when a file starts, drops calls
 * that come too soon and sends what text() builds only if it changed; clear() blanks the line,
 * also on destruction.
 */
#include "platform/programs/zip_progress_line.h"

#include <cstdio>

#include "platform/hardware/backend.h"

namespace pc {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(100);
constexpr auto kRateAfter = std::chrono::seconds(3);
}  // namespace

ZipProgressLine::ZipProgressLine(Backend& backend, Clock::time_point start) : backend_(backend), lastShown_(start) {}

ZipProgressLine::~ZipProgressLine() { clear(); }

std::string ZipProgressLine::text(const std::string& shownName, uint64_t done, uint64_t size, double bytesPerSecond) {
  // An empty file counts as done, which also avoids dividing by zero; 512 of 2048 bytes gives 25.
  unsigned percent = size == 0 ? 100 : static_cast<unsigned>(done * 100 / size);
  std::string line = "  " + shownName + "  " + std::to_string(percent) + "%";
  if (bytesPerSecond > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MB/s", bytesPerSecond / 1e6);
    line += rate;
  }
  return line;
}

void ZipProgressLine::update(const std::string& shownName, uint64_t done, uint64_t size, Clock::time_point now) {
  // The rate counts from when this file's bytes began to come in this pass
  // (the method is chosen first, the rest is deflated while the archive is written).
  if (shownName != name_ || done < doneAtStart_) {
    name_ = shownName;
    fileStart_ = now;
    doneAtStart_ = done;
  }
  // Tested after the timing reset, so a file's start is recorded even when this call draws
  // nothing.
  if (now - lastShown_ < kInterval) return;
  lastShown_ = now;
  double seconds = std::chrono::duration<double>(now - fileStart_).count();
  // 40,000,000 bytes in 4 s give 1e7, shown as 10.0 MB/s; 0 makes text() omit the rate.
  double rate = now - fileStart_ >= kRateAfter && seconds > 0 ? static_cast<double>(done - doneAtStart_) / seconds : 0;
  std::string line = text(shownName, done, size, rate);
  if (line == lastText_) return;
  backend_.progressLine(line);
  lastText_ = line;
  shown_ = true;
}

void ZipProgressLine::clear() {
  if (!shown_) return;
  backend_.progressLine("");
  // Forgotten so that the same text can be drawn again after a clear.
  lastText_.clear();
  shown_ = false;
}

}  // namespace pc
