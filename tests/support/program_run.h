#pragma once
// A built program run as a child process the way a user runs it, with the
// means to fault it: an environment of the test's own, a file size limit, an
// unprivileged user, and a look at its output while it runs.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramOptions {
  std::filesystem::path directory;  // where it starts: drive C:
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // added to PATH, HOME and LANG
  std::optional<unsigned long> fileSizeLimit;      // bytes (RLIMIT_FSIZE)
  bool unprivileged = false;                       // as user nobody when the tests run as root, from a copy
                                                   // of the program that user can reach
  bool errorsApart = false;                        // standard error in `errors`, not in `output`
  // Called with the output so far whenever more arrives; may act on the child.
  std::function<void(const std::string& output, pid_t child)> onOutput;
};

struct ProgramResult {
  std::string output;  // standard output and standard error (standard output only with errorsApart)
  std::string errors;  // standard error, with errorsApart
  int exitCode = -1;   // -1 when it ended by a signal
  int signal = 0;      // the signal that ended it, or 0
};

// Runs a program of the build (lx_orb, browse, ...) with standard input from
// /dev/null; killed after 60 seconds.
ProgramResult runProgram(const std::string& name, const ProgramOptions& options);
inline ProgramResult runLxOrb(const ProgramOptions& options) { return runProgram("lx_orb", options); }

// The user id that an unprivileged run uses (nobody when root, else our own).
uid_t unprivilegedUser();

// Whether that user can enter the directory (every directory on its way lets
// others search it). A test that runs there as that user skips when not.
bool reachableByUnprivilegedUser(const std::filesystem::path& directory);

}  // namespace testing_support
