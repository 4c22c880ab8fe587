// PKZIP's progress line: when it shows, how often it changes, what it says.
#include "platform/programs/zip_progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hardware/backend.h"

namespace {

using namespace std::chrono_literals;
using pc::ZipProgressLine;

class RecordingBackend : public pc::Backend {
 public:
  Kind kind() const override { return Kind::Stream; }
  void progressLine(std::string_view text) override { shown.emplace_back(text); }
  size_t progressWidth() const override { return width; }
  std::vector<std::string> shown;
  size_t width = 0;
};

TEST(ZipProgressLineTest, ShowsAtMostTenTimesASecondAndNothingForAQuickFile) {
  RecordingBackend backend;
  const auto start = ZipProgressLine::Clock::time_point{} + 1h;
  {
    ZipProgressLine quick(backend, start);
    quick.update("SMALL.TXT", 100, 100, start + 20ms);
  }
  EXPECT_TRUE(backend.shown.empty()) << "a file done within a tenth of a second shows nothing";

  ZipProgressLine line(backend, start);
  const std::vector<std::pair<std::chrono::milliseconds, uint64_t>> updates = {
      {50ms, 10}, {120ms, 20}, {150ms, 30}, {210ms, 40}, {230ms, 40}, {330ms, 50}, {340ms, 60}};
  for (const auto& [at, done] : updates) line.update("BIG.TXT", done, 200, start + at);
  EXPECT_EQ(backend.shown, (std::vector<std::string>{"  BIG.TXT  10%", "  BIG.TXT  20%", "  BIG.TXT  25%"}));
  line.clear();
  EXPECT_EQ(backend.shown.back(), "") << "cleared for the result line";
  line.clear();
  EXPECT_EQ(backend.shown.size(), 4u) << "cleared once";
}

TEST(ZipProgressLineTest, ShowsTheRateOnceAFileHasTakenAFewSeconds) {
  RecordingBackend backend;
  const auto start = ZipProgressLine::Clock::time_point{} + 1h;
  ZipProgressLine line(backend, start);
  line.update("BIG.TXT", 0, 100'000'000, start);
  line.update("BIG.TXT", 20'000'000, 100'000'000, start + 2s);
  line.update("BIG.TXT", 40'000'000, 100'000'000, start + 4s);
  EXPECT_EQ(backend.shown, (std::vector<std::string>{"  BIG.TXT  20%", "  BIG.TXT  40%  10.0 MB/s"}));
}

// Ctrl-Z and fg: the minute the program stood still counts for nothing.
TEST(ZipProgressLineTest, TheRateLeavesOutTheTimeTheProgramWasSuspended) {
  RecordingBackend backend;
  const auto start = ZipProgressLine::Clock::time_point{} + 1h;
  const auto before = ZipProgressLine::Clock::duration(5s);  // suspended earlier in the run
  ZipProgressLine line(backend, start);
  line.update("BIG.TXT", 0, 100'000'000, start, before);
  line.update("BIG.TXT", 20'000'000, 100'000'000, start + 2s, before);
  line.update("BIG.TXT", 40'000'000, 100'000'000, start + 64s, before + 60s);
  EXPECT_EQ(backend.shown, (std::vector<std::string>{"  BIG.TXT  20%", "  BIG.TXT  40%  10.0 MB/s"}));
}

// However narrow the terminal, the line never wraps and the percentage shows:
// a long name gives up its middle, then the rate goes.
TEST(ZipProgressLineTest, TheLineFitsTheTerminalAndThePercentageAlwaysShows) {
  const std::string name = "A very long name of a file, of sixty characters or so.tar";
  struct Case {
    size_t width;
    double rate;
    std::string line;
  } cases[] = {
      {0, 12.3e6, "  " + name + "  37%  12.3 MB/s"},
      {79, 12.3e6, "  " + name + "  37%  12.3 MB/s"},
      {40, 12.3e6, "  A very lo... or so.tar  37%  12.3 MB/s"},
      {40, 0, "  A very long nam...cters or so.tar  37%"},
      {20, 12.3e6, "  A ver...o.tar  37%"},  // the rate goes first
      {12, 12.3e6, "  37%"},
      {3, 0, "37%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string line = ZipProgressLine::text(name, 37, 100, c.rate, c.width);
    if (c.width > 0) {
      EXPECT_LE(line.size(), c.width);
    }
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
