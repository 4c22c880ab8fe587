#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace testing_support {

namespace {
constexpr uid_t kNobody = 65534;
constexpr auto kLongestRun = std::chrono::seconds(60);

// A copy of a built program in a directory of its own (mode 0755) in the
// temporary directory, for a user who cannot enter the build tree (a checkout
// below a private directory); removed with the copy.
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::filesystem::path& program) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lx_orb_program_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    std::filesystem::permissions(directory_, std::filesystem::perms(0755));
    path_ = directory_ / program.filename();
    std::filesystem::copy_file(program, path_);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~ReachableCopy() {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
  ReachableCopy(const ReachableCopy&) = delete;
  ReachableCopy& operator=(const ReachableCopy&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path directory_, path_;
};

}  // namespace

uid_t unprivilegedUser() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

bool reachableByUnprivilegedUser(const std::filesystem::path& directory) {
  if (::geteuid() != 0) return true;
  std::error_code ec;
  for (std::filesystem::path at = std::filesystem::absolute(directory, ec); !ec; at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (at == at.parent_path()) return true;
  }
  return false;
}

ProgramResult runProgram(const std::string& programName, const ProgramOptions& options) {
  std::string program = LXORB_BINARY_DIR "/" + programName;
  std::optional<ReachableCopy> copy;
  if (options.unprivileged && ::geteuid() == 0) program = copy.emplace(program).path();
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/tmp", "LANG=C.UTF-8"};
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  // The sanitizers' settings of the tests, unless the test gives its own.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value && !options.environment.count(name)) environment.push_back(std::string(name) + "=" + value);
  }

  std::vector<char*> argvPointers, environmentPointers;
  for (std::string& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  for (std::string& e : environment) environmentPointers.push_back(e.data());
  environmentPointers.push_back(nullptr);

  int pipeFds[2], errorFds[2] = {-1, -1};
  ProgramResult result;
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  if (options.errorsApart && ::pipe2(errorFds, O_CLOEXEC) != 0) return result;
  pid_t child = ::fork();
  if (child == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(options.errorsApart ? errorFds[1] : pipeFds[1], 2);
    if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
    if (options.fileSizeLimit) {
      struct rlimit limit = {*options.fileSizeLimit, *options.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    }
    ::execve(program.c_str(), argvPointers.data(), environmentPointers.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (options.errorsApart) ::close(errorFds[1]);
  auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  struct pollfd streams[2] = {{pipeFds[0], POLLIN, 0}, {errorFds[0], POLLIN, 0}};
  std::string* into[2] = {&result.output, &result.errors};
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ::kill(child, SIGKILL);
      result.output += "\n[killed: ran longer than the test allows]\n";
      break;
    }
    if (::poll(streams, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char chunk[65536];
      ssize_t n = ::read(streams[i].fd, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        continue;
      }
      into[i]->append(chunk, static_cast<size_t>(n));
      if (options.onOutput) options.onOutput(result.output, child);
    }
  }
  for (const struct pollfd& stream : streams)
    if (stream.fd >= 0) ::close(stream.fd);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testing_support
