#include "platform/programs/zip_progress_line.h"

#include <algorithm>
#include <cstdio>

#include "platform/hardware/backend.h"
#include "platform/host/terminal.h"

namespace pc {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(100);
constexpr auto kRateAfter = std::chrono::seconds(3);
}  // namespace

ZipProgressLine::ZipProgressLine(Backend& backend, Clock::time_point start) : backend_(backend), lastShown_(start) {}

ZipProgressLine::~ZipProgressLine() { clear(); }

std::string ZipProgressLine::text(const std::string& shownName, uint64_t done, uint64_t size, double bytesPerSecond,
                                  size_t width) {
  unsigned percent = size == 0 ? 100 : static_cast<unsigned>(done * 100 / size);
  const std::string share = "  " + std::to_string(percent) + "%";
  std::string rate;
  if (bytesPerSecond > 0) {
    char text[32];
    std::snprintf(text, sizeof text, "  %.1f MB/s", bytesPerSecond / 1e6);
    rate = text;
  }
  const std::string whole = "  " + shownName + share + rate;
  if (width == 0 || whole.size() <= width) return whole;
  // The name shortened in its middle, down to a few characters; then without the rate.
  constexpr size_t kShortestName = 7;  // "ab...yz"
  for (const std::string& tail : {share + rate, share}) {
    if (2 + kShortestName + tail.size() > width) continue;
    const size_t room = width - 2 - tail.size();
    if (shownName.size() <= room) return "  " + shownName + tail;
    const size_t front = (room - 3) / 2, back = room - 3 - front;
    return "  " + shownName.substr(0, front) + "..." + shownName.substr(shownName.size() - back) + tail;
  }
  // The percentage alone, its end where even that is too wide.
  return share.substr(share.size() - std::min(share.size(), width));
}

void ZipProgressLine::update(const std::string& shownName, uint64_t done, uint64_t size, Clock::time_point now) {
  update(shownName, done, size, now, std::chrono::duration_cast<Clock::duration>(terminal::timeSuspended()));
}

void ZipProgressLine::update(const std::string& shownName, uint64_t done, uint64_t size, Clock::time_point now,
                             Clock::duration suspended) {
  // The rate counts from when this file's bytes began to come in this pass
  // (the method is chosen first, the rest is deflated while the archive is written).
  if (shownName != name_ || done < doneAtStart_) {
    name_ = shownName;
    fileStart_ = now;
    suspendedAtStart_ = suspended;
    doneAtStart_ = done;
  }
  if (now - lastShown_ < kInterval) return;
  lastShown_ = now;
  const Clock::duration working = now - fileStart_ - (suspended - suspendedAtStart_);
  double seconds = std::chrono::duration<double>(working).count();
  double rate = working >= kRateAfter && seconds > 0 ? static_cast<double>(done - doneAtStart_) / seconds : 0;
  std::string line = text(shownName, done, size, rate, backend_.progressWidth());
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
