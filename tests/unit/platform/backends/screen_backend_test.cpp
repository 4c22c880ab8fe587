// The screen backend on a pseudo-terminal: the screen is sent when the program
// waits, keys typed reach the poll, a chime rings the bell once.
#include "platform/backends/screen_backend.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/machine/machine_assembly.h"
#include "platform/guest/pc.h"
#include "pty_session.h"
#include "scrnutil.h"
#include "temp_dir.h"

using namespace lxorb;

namespace {

using namespace std::chrono_literals;
using testing_support::PtySession;

bool exitedCleanly(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A machine on the screen backend of the session's terminal, in the child.
std::unique_ptr<pc::Machine> screenMachine(const testing_support::TempDir& drive) {
  pc::MachineConfig config;
  config.startDirectory = drive.path();
  config.backend = std::make_unique<pc::ScreenBackend>(0);
  return std::make_unique<pc::AssembledMachine>(std::move(config));
}

// The first key a poll loop gets within five seconds; empty when none came.
std::string nextKey() {
  auto end = std::chrono::steady_clock::now() + 5s;
  std::string key;
  while (key.empty() && std::chrono::steady_clock::now() < end) key = pc::pollKey();
  return key;
}

TEST(ScreenBackend, TheScreenIsSentWhenTheProgramWaitsAndTheTerminalGivenBackAtTheEnd) {
  testing_support::TempDir drive;
  PtySession session([&](const PtySession::Child& child) {
    auto machine = screenMachine(drive);
    WriteDirect("HELLO", 3, 5, 0x1E);
    child.say('w');
    if (child.hear() != 'a') return 1;
    pc::pollKey();
    child.say('p');
    if (child.hear() != 'b') return 2;
    WriteDirect("Z", 10, 10, 0x4F);
    WaitSeconds(1);
    child.say('t');
    if (child.hear() != 'c') return 3;
    machine.reset();
    child.say('e');
    return child.hear() == 'x' ? 0 : 4;
  });
  ASSERT_EQ(session.hear(), 'w');
  std::string before = session.output("", 200ms);
  EXPECT_NE(before.find("\x1b[?1049h"), std::string::npos) << "the alternate screen is taken at start";
  EXPECT_EQ(before.find("HELLO"), std::string::npos) << "nothing is drawn before the program waits";

  session.say('a');
  ASSERT_EQ(session.hear(), 'p');
  // Written before the child spoke: all of it is there to read.
  std::string drawn = session.output("", 300ms);
  const pc::ColourDepth depth = pc::ScreenBackend::colourDepthFor(std::getenv("TERM"), std::getenv("COLORTERM"));
  EXPECT_NE(drawn.find(pc::colourSequence(0x1E, depth) + "HELLO"), std::string::npos);

  session.say('b');
  ASSERT_EQ(session.hear(), 't');
  std::string change = session.output("", 300ms);
  EXPECT_NE(change.find("\x1b[10;10H"), std::string::npos);
  EXPECT_LT(change.size(), 40u) << "only the changed cell is sent";

  session.say('c');
  ASSERT_EQ(session.hear(), 'e');
  EXPECT_NE(session.output("\x1b[?1049l").find("\x1b[?25h"), std::string::npos) << "cursor shown again";
  session.say('x');
  EXPECT_TRUE(exitedCleanly(session.wait()));
}

TEST(ScreenBackend, KeysTypedReachThePollAndAPasteLosesNone) {
  testing_support::TempDir drive;
  const std::string paste = "The quick brown fox jumps over the lazy dog";
  PtySession session([&](const PtySession::Child& child) {
    auto machine = screenMachine(drive);
    child.say('r');
    if (nextKey() != "q") return 1;
    child.say('s');
    if (nextKey() != "\x1b") return 2;  // a lone Esc, once no sequence follows it
    child.say('p');
    std::string typed;
    while (typed.size() < paste.size()) {
      std::string key = nextKey();
      if (key.empty()) return 3;
      typed += key;
    }
    return typed == paste ? 0 : 4;
  });
  ASSERT_EQ(session.hear(), 'r');
  session.type("q");
  ASSERT_EQ(session.hear(), 's');
  session.type("\x1b");
  ASSERT_EQ(session.hear(), 'p');
  session.type(paste);
  EXPECT_TRUE(exitedCleanly(session.wait()));
}

TEST(ScreenBackend, AChimeRingsTheBellOnce) {
  testing_support::TempDir drive;
  PtySession session([&](const PtySession::Child& child) {
    auto machine = screenMachine(drive);
    pc::pollKey();
    child.say('s');
    if (child.hear() != 'a') return 1;
    SoundChime();
    std::this_thread::sleep_for(200ms);
    SoundChime();
    child.say('d');
    return child.hear() == 'x' ? 0 : 2;
  });
  ASSERT_EQ(session.hear(), 's');
  session.output("", 100ms);
  session.say('a');
  ASSERT_EQ(session.hear(), 'd');
  std::string sounds = session.output("", 200ms);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), '\a'), 2) << "one bell for each chime of three tones";
  session.say('x');
  EXPECT_TRUE(exitedCleanly(session.wait()));
}

TEST(ScreenBackend, ColourDepthFollowsTheTerminalType) {
  struct Case {
    const char* term;
    const char* colourTerm;
    pc::ColourDepth depth;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, pc::ColourDepth::Sixteen},
      {"tmux-256color", nullptr, pc::ColourDepth::Sixteen},
      {"screen", nullptr, pc::ColourDepth::Sixteen},
      {"linux", nullptr, pc::ColourDepth::Eight},
      {"vt100", nullptr, pc::ColourDepth::Eight},
      {nullptr, nullptr, pc::ColourDepth::Eight},
      {"vt100", "truecolor", pc::ColourDepth::Sixteen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ScreenBackend::colourDepthFor(c.term, c.colourTerm), c.depth) << (c.term ? c.term : "(none)");
}

}  // namespace

TEST(ScreenBackend, TheScreenStandsInTheMiddleOfALargerTerminalUnlessPlacedTopLeft) {
  using Origin = pc::ScreenBackend::Origin;
  struct Case {
    int columns, rows;
    const char* placement;
    Origin origin;
  };
  const Case cases[] = {
      {80, 25, nullptr, {0, 0}}, {100, 30, nullptr, {2, 10}},   {150, 50, "", {12, 35}},
      {81, 26, nullptr, {0, 0}}, {150, 50, "top-left", {0, 0}}, {150, 50, "centre", {12, 35}},
      {70, 20, nullptr, {0, 0}},  // too small: the notice shows, nothing is placed
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ScreenBackend::originFor(c.columns, c.rows, c.placement), c.origin)
        << c.columns << "x" << c.rows << " " << (c.placement ? c.placement : "(unset)");
}
