// The screen backend in a real terminal: a program of the project runs in
// tmux; the captured pane shows its box, and afterwards the terminal is back
// in its normal mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TmuxPane;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits, at most 10 seconds, for a file to appear.
bool waitForFile(const std::filesystem::path& path) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string repeat(const std::string& glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

// The part of a pane line from a column (1-based) on, counted in characters.
std::string fromColumn(const std::string& utf8, int column) {
  int seen = 1;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (seen++ == column) return utf8.substr(i);
  }
  return "";
}

class ScreenTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  // A script that runs the demo, then writes its exit status and the
  // terminal's mode to the result file.
  std::vector<std::string> demoCommand() const {
    const std::filesystem::path script = dir.path() / "demo.sh";
    const std::string result = (dir.path() / "result").string();
    std::ofstream(script) << "'" LXORB_BINARY_DIR "/box_demo'\n"
                          << "echo \"exit=$?\" > '" << result << ".tmp'\n"
                          << "stty -a >> '" << result << ".tmp'\n"
                          << "mv '" << result << ".tmp' '" << result << "'\n"
                          << "exec sleep 60\n";
    return {"sh", script.string()};
  }
  void start(const std::vector<std::string>& command, int columns, int rows) {
    pane = std::make_unique<TmuxPane>(command, dir.path(), columns, rows);
  }
  // The rows of the pane as it is now.
  std::vector<std::string> lines() const {
    std::vector<std::string> rows;
    std::istringstream in(pane->capture());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  testing_support::TempDir dir;
  std::unique_ptr<TmuxPane> pane;
  std::string last;  // the last capture
};

TEST_F(ScreenTerminalTest, BoxDemoShowsItsFrameAndGivesTheTerminalBack) {
  start(demoCommand(), 100, 30);
  ASSERT_TRUE(pane->waitForText("Press any key", last)) << last;
  std::vector<std::string> shown = lines();
  // The 80 x 25 screen stands in the middle of the 100 x 30 pane: 2 rows
  // down, 10 columns right.
  constexpr int kDown = 2, kRight = 10;
  ASSERT_GE(shown.size(), 17u + kDown);
  EXPECT_EQ(fromColumn(shown[5 + kDown], 20 + kRight).substr(0, std::string("╔══ Box demo ").size()), "╔══ Box demo ");
  EXPECT_EQ(fromColumn(shown[5 + kDown], 20 + kRight), "╔══ Box demo " + repeat("═", 27) + "╗");
  EXPECT_EQ(fromColumn(shown[6 + kDown], 20 + kRight).substr(0, 3), "║");
  EXPECT_EQ(fromColumn(shown[8 + kDown], 20 + kRight), "╠" + repeat("═", 39) + "╣");
  EXPECT_EQ(fromColumn(shown[15 + kDown], 20 + kRight), "╚" + repeat("═", 39) + "╝");
  EXPECT_EQ(pane->format("alternate_on"), "1");
  EXPECT_EQ(pane->format("cursor_flag"), "0");

  pane->sendKeys({"x"});
  ASSERT_TRUE(waitForFile(dir.path() / "result")) << pane->capture();
  std::string result = readFile(dir.path() / "result");
  EXPECT_NE(result.find("exit=0"), std::string::npos) << result;
  EXPECT_NE(result.find(" icanon"), std::string::npos) << result;
  EXPECT_NE(result.find(" echo "), std::string::npos) << result;
  EXPECT_EQ(result.find("-icanon"), std::string::npos) << result;
  EXPECT_EQ(pane->format("alternate_on"), "0");
  EXPECT_EQ(pane->format("cursor_flag"), "1");
  for (const auto& line : lines()) EXPECT_EQ(line.find("╔"), std::string::npos) << "the box went with the screen";
}

TEST_F(ScreenTerminalTest, TooSmallTerminalShowsANoticeUntilItIsEnlarged) {
  start(demoCommand(), 60, 20);
  ASSERT_TRUE(pane->waitForText("Enlarge", last)) << last;
  std::string shown;
  for (const auto& line : lines()) shown += line + "\n";
  EXPECT_NE(shown.find("60 × 20"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("╔"), std::string::npos) << shown;

  pane->resize(90, 28);
  ASSERT_TRUE(pane->waitForText("Box demo", last)) << last;
  for (const auto& line : lines()) EXPECT_EQ(line.find("Enlarge"), std::string::npos) << line;
  pane->sendKeys({"x"});
  ASSERT_TRUE(waitForFile(dir.path() / "result"));
  EXPECT_NE(readFile(dir.path() / "result").find("exit=0"), std::string::npos);
}

TEST_F(ScreenTerminalTest, SuspendGivesTheTerminalBackAndResumeRedrawsTheScreen) {
  // An interactive shell with job control runs the demo as its job, as a user does.
  pane = std::make_unique<TmuxPane>(dir.path(), 100, 30);
  ASSERT_TRUE(pane->waitForPrompt(last)) << last;
  pane->typeLine("'" LXORB_BINARY_DIR "/box_demo'");
  ASSERT_TRUE(pane->waitForText("Press any key", last)) << last;
  pane->sendKeys({"C-z"});
  ASSERT_TRUE(pane->waitForFormat("alternate_on", "0")) << "suspended, the normal screen is back";
  EXPECT_EQ(pane->format("cursor_flag"), "1");

  pane->typeLine("fg");
  ASSERT_TRUE(pane->waitForFormat("alternate_on", "1"));
  ASSERT_TRUE(pane->waitForText("Press any key", last)) << "the whole screen is drawn again";
  bool frame = false;
  for (const auto& line : lines()) frame |= line.find("╚" + repeat("═", 39) + "╝") != std::string::npos;
  EXPECT_TRUE(frame);

  pane->sendKeys({"x"});
  ASSERT_TRUE(pane->waitForFormat("alternate_on", "0"));
  pane->typeLine("echo status=$?");
  EXPECT_TRUE(pane->waitForText("status=0", last)) << last;
}

}  // namespace
