// Fault signals while a temporary file is made and registered: one sent by
// another process waits for the file to be registered and then ends the
// program by that signal, the file removed; a fault of the program's own code
// is not held up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/host/exit_cleanup.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace {

using testing_support::PtySession;

TEST(SentFaults, ASentFaultWaitsUntilTheTemporaryFileIsRegistered) {
  struct Case {
    const char* what;
    int signal;
    bool sent;  // by kill; else the program's own code faults
  } cases[] = {
      {"SIGSEGV sent", SIGSEGV, true},
      {"SIGBUS sent", SIGBUS, true},
      {"SIGILL sent", SIGILL, true},
      {"SIGFPE sent", SIGFPE, true},
      {"a segmentation fault of its own", SIGSEGV, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const std::filesystem::path temporary = dir / "ARCHIVE.TMP";
    PtySession session([&](const PtySession::Child&) {
      int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 2);             // a sanitizer's report of the crash is not the test's output
      ::signal(c.signal, SIG_DFL);  // a sanitizer's own handler would report the signal and exit
      int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      pc::SentFaultsHeld held;
      ::close(::openat(directory, "ARCHIVE.TMP", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (c.sent) {
        ::kill(::getpid(), c.signal);  // before the file is registered
        if (!pc::addTemporaryFile(directory, "ARCHIVE.TMP")) return 1;
        return 2;  // the signal ends the program as the hold goes, before this
      }
      if (!pc::addTemporaryFile(directory, "ARCHIVE.TMP")) return 1;
      void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile char*>(page) = 1;
      return 3;
    });
    int status = session.wait();
    ASSERT_NE(status, -1) << "the program did not end";
    if (c.sent) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      // A sanitizer reports the fault and exits; without one the signal ends it.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
          << status;
    }
    EXPECT_FALSE(std::filesystem::exists(temporary)) << "the temporary file is left";
  }
}

}  // namespace
