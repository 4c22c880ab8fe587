// The terminal taken into raw input and given back, through a pseudo-terminal.
#include "platform/host/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/host/exit_cleanup.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtySession;
using testing_support::sameMode;

bool isRaw(const termios& mode) {
  return !(mode.c_lflag & (ICANON | ECHO)) && (mode.c_lflag & ISIG) && !(mode.c_iflag & (ICRNL | IXON));
}

bool exitedCleanly(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The process state letter from /proc (R, S, T for stopped, ...).
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

TEST(Terminal, TakesRawInputAndGivesTheModeBack) {
  PtySession session([](const PtySession::Child& child) {
    if (!pc::terminal::take()) return 1;
    child.say('T');
    if (child.hear() != 'r') return 2;
    pc::terminal::release();
    child.say(pc::terminal::taken() ? 'X' : 'R');
    return child.hear() == 'x' ? 0 : 3;
  });
  ASSERT_EQ(session.hear(), 'T');
  termios taken = session.slaveMode();
  EXPECT_TRUE(isRaw(taken));
  EXPECT_EQ(taken.c_oflag, session.originalMode().c_oflag) << "output processing (newline to CR LF) stays";
  session.say('r');
  ASSERT_EQ(session.hear(), 'R');
  EXPECT_TRUE(sameMode(session.slaveMode(), session.originalMode()));
  session.say('x');
  EXPECT_TRUE(exitedCleanly(session.wait()));
}

TEST(Terminal, ExitGivesTheModeBackAndDiscardsUnreadInput) {
  PtySession session([](const PtySession::Child& child) {
    pc::terminal::take();
    child.say('T');
    bool waiting = pc::terminal::waitForInput(5s);
    child.say(waiting ? 'I' : 'N');
    child.hear();
    std::exit(0);  // without release(): the exit handler gives the terminal back
    return 1;
  });
  ASSERT_EQ(session.hear(), 'T');
  session.type("dir\r");
  ASSERT_EQ(session.hear(), 'I');
  session.say('x');
  EXPECT_TRUE(exitedCleanly(session.wait()));
  termios mode = session.slaveMode();
  EXPECT_TRUE(sameMode(mode, session.originalMode()));

  // Whatever the shell would read next: nothing of what was typed.
  int slave = ::open(::ptsname(session.master()), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(slave, TCSANOW, &mode);
  char leaked[16];
  EXPECT_EQ(::read(slave, leaked, sizeof leaked), 0);
  ::close(slave);
}

TEST(Terminal, ReadsKeysAsTheyAreTypedWithoutEcho) {
  PtySession session([](const PtySession::Child& child) {
    pc::terminal::take();
    child.say('T');
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (bytes.size() < 3 && std::chrono::steady_clock::now() < deadline)
      if (pc::terminal::waitForInput(100ms)) bytes += pc::terminal::readAvailable();
    return bytes == "a\r\x7f" ? 0 : 1;
  });
  ASSERT_EQ(session.hear(), 'T');
  session.type("a\r\x7f");
  EXPECT_TRUE(exitedCleanly(session.wait()));
  EXPECT_EQ(session.output(), "") << "nothing echoed";
}

// Ending by a signal: the terminal comes back, the registered file goes, and
// the program still ends by that signal.
TEST(Terminal, SignalsThatEndTheProgramCleanUp) {
  struct Ending {
    const char* name;
    int signal;
    std::function<void()> end;  // ends the child itself; empty: the test sends the signal
  };
  const Ending endings[] = {
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
      {"SIGINT", SIGINT, nullptr},
      {"SIGQUIT", SIGQUIT, nullptr},
      {"SIGPIPE", SIGPIPE, nullptr},
      // Every other signal whose default action ends a process.
      {"SIGUSR1", SIGUSR1, nullptr},
      {"SIGXCPU", SIGXCPU, nullptr},
      {"SIGVTALRM", SIGVTALRM, nullptr},
      {"SIGPROF", SIGPROF, nullptr},
      {"SIGPWR", SIGPWR, nullptr},
      {"SIGSTKFLT", SIGSTKFLT, nullptr},
      {"SIGIO", SIGIO, nullptr},
      {"SIGRTMIN", SIGRTMIN, nullptr},
      {"SIGRTMAX", SIGRTMAX, nullptr},
      {"abort", SIGABRT, [] { std::abort(); }},
      {"uncaught exception", SIGABRT, [] { std::thread([] { throw 1; }).join(); }},
      {"segmentation fault", SIGSEGV,
       [] {
         void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile char*>(page) = 1;
       }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    testing_support::TempDir dir;
    std::filesystem::path temporary = dir.write("ARCHIVE.TMP", "partial");
    PtySession session([&](const PtySession::Child& child) {
      int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 2);  // a sanitizer's report of the crash is not the test's output
      pc::terminal::take();
      int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      if (!pc::addTemporaryFile(directory, "ARCHIVE.TMP")) return 1;
      child.say('T');
      child.hear();
      if (ending.end) ending.end();
      return 2;
    });
    ASSERT_EQ(session.hear(), 'T');
    if (ending.end)
      session.say('e');
    else
      ::kill(session.pid(), ending.signal);
    int status = session.wait();
    ASSERT_NE(status, -1);
    if (ending.signal != SIGSEGV) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << status;
    } else {
      // A sanitizer reports the fault and exits; without one the signal ends it.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2))
          << status;
    }
    EXPECT_TRUE(sameMode(session.slaveMode(), session.originalMode()));
    EXPECT_FALSE(std::filesystem::exists(temporary));
  }
}

TEST(Terminal, RegisteredFilesGoWhereverTheirDirectoryWentAndRemovedOnesStay) {
  testing_support::TempDir dir;
  dir.write("work/KEPT.ZIP", "done");
  dir.write("work/DROPPED.TMP", "partial");
  PtySession session([&](const PtySession::Child&) {
    // Registered by the directory's descriptor: found after the directory is
    // moved and whatever the current directory is.
    int directory = ::open((dir / "work").c_str(), O_RDONLY | O_DIRECTORY);
    pc::addTemporaryFile(directory, "KEPT.ZIP");
    pc::addTemporaryFile(directory, "DROPPED.TMP");
    pc::removeTemporaryFile(directory, "KEPT.ZIP");
    std::filesystem::rename(dir / "work", dir / "moved");
    std::filesystem::current_path("/");
    ::raise(SIGTERM);
    return 1;
  });
  int status = session.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(std::filesystem::exists(dir / "moved/KEPT.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(dir / "moved/DROPPED.TMP"));
}

// Ctrl-Z gives the terminal back and stops; fg takes it again with a redraw;
// a resize is reported.
TEST(Terminal, SuspendResumeAndResize) {
  PtySession session(
      [](const PtySession::Child& child) {
        pc::terminal::setModeSequences("<enter>", "<leave>", 0);
        pc::terminal::setResumeCallback([&] { child.say(pc::terminal::timeSuspended() >= 300ms ? 'C' : 'c'); });
        pc::terminal::setResizeCallback([&] { child.say(pc::terminal::size().columns == 100 ? 'W' : 'w'); });
        pc::terminal::take();
        child.say('T');
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline)
          if (pc::terminal::waitForInput(100ms) && pc::terminal::readAvailable().find('q') != std::string::npos) break;
        pc::terminal::release();
        return 0;
      },
      true);
  ASSERT_EQ(session.hear(), 'T');
  EXPECT_TRUE(isRaw(session.slaveMode()));
  EXPECT_NE(session.output("<enter>").find("<enter>"), std::string::npos);

  session.type("\x1a");  // Ctrl-Z
  EXPECT_NE(session.output("<leave>").find("<leave>"), std::string::npos);
  for (int i = 0; i < 500 && processState(session.pid()) != 'T'; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(processState(session.pid()), 'T');
  EXPECT_TRUE(sameMode(session.slaveMode(), session.originalMode()));

  std::this_thread::sleep_for(300ms);  // stopped all along
  ::kill(session.pid(), SIGCONT);
  EXPECT_EQ(session.hear(), 'C') << "the time it was stopped is counted";
  EXPECT_TRUE(isRaw(session.slaveMode()));
  EXPECT_NE(session.output("<enter>").find("<enter>"), std::string::npos);

  winsize window{};
  window.ws_col = 100;
  window.ws_row = 30;
  ::ioctl(session.master(), TIOCSWINSZ, &window);
  EXPECT_EQ(session.hear(), 'W');

  session.type("q");
  EXPECT_TRUE(exitedCleanly(session.wait()));
  EXPECT_TRUE(sameMode(session.slaveMode(), session.originalMode()));
  EXPECT_NE(session.output("<leave>").find("<leave>"), std::string::npos);
}

TEST(Terminal, WithoutATerminalNothingIsTakenAndNoInputWaits) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    bool ok = !pc::terminal::take() && !pc::terminal::taken() && !pc::terminal::waitForInput(20ms) &&
              pc::terminal::readAvailable().empty();
    pc::terminal::release();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(exitedCleanly(status));
}

}  // namespace
