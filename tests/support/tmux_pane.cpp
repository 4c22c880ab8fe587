#include "tmux_pane.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Runs a program with its arguments (no shell) and returns its standard output.
std::string runProgram(const std::vector<std::string>& argv, int* exitCode) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  std::array<char, 4096> chunk;
  for (;;) {
    ssize_t n = ::read(out[0], chunk.data(), chunk.size());
    if (n > 0) {
      text.append(chunk.data(), static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

std::string uniqueSocketName() {
  static std::atomic<int> counter{0};
  return "lxorb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

bool TmuxPane::tmuxAvailable() {
  int code = -1;
  runProgram({"tmux", "-V"}, &code);
  return code == 0;
}

TmuxPane::TmuxPane(const std::filesystem::path& directory, int columns, int rows) : socket_(uniqueSocketName()) {
  std::filesystem::path config = home_.write("tmux.conf", "set -g status off\nset -g history-limit 0\n");
  int code = -1;
  runProgram({"tmux", "-L", socket_, "-f", config.string(), "new-session", "-d", "-x", std::to_string(columns), "-y",
              std::to_string(rows), "-c", directory.string(),
              std::string("exec env -u ENV PS1='") + kPrompt + "' /bin/sh"},
             &code);
  if (code != 0) throw std::runtime_error("tmux new-session failed");
}

TmuxPane::~TmuxPane() { runProgram({"tmux", "-L", socket_, "kill-server"}, nullptr); }

std::string TmuxPane::tmux(const std::vector<std::string>& arguments, int* exitCode) const {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runProgram(argv, exitCode);
}

void TmuxPane::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

void TmuxPane::typeText(const std::string& literal) { tmux({"send-keys", "-t", "0", "-l", literal}); }

std::string TmuxPane::capture(bool colours) const {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "0"};
  if (colours) arguments.push_back("-e");
  return tmux(arguments);
}

std::string TmuxPane::row(const std::string& captured, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = captured.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  size_t end = captured.find('\n', start);
  return captured.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string TmuxPane::paneTitle() const { return tmux({"display-message", "-p", "-t", "0", "#{pane_title}"}); }

std::string TmuxPane::paneSize() const {
  std::string size = tmux({"display-message", "-p", "-t", "0", "#{pane_width}x#{pane_height}"});
  while (!size.empty() && size.back() == '\n') size.pop_back();
  return size;
}

bool TmuxPane::waitFor(const std::function<bool(const std::string&)>& check, std::string& last,
                       std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    last = capture();
    if (check(last)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxPane::waitForText(const std::string& sought, std::string& last, std::chrono::milliseconds timeout) const {
  return waitFor([&](const std::string& pane) { return pane.find(sought) != std::string::npos; }, last, timeout);
}

bool TmuxPane::waitForPrompt(std::string& last, std::chrono::milliseconds timeout) const {
  const std::string prompt = std::string(kPrompt).substr(0, std::string(kPrompt).find_last_not_of(' ') + 1);
  return waitFor(
      [&](const std::string& pane) {
        size_t end = pane.find_last_not_of("\n ");
        if (end == std::string::npos) return false;
        size_t newline = pane.rfind('\n', end);
        size_t begin = newline == std::string::npos ? 0 : newline + 1;
        return pane.substr(begin, end - begin + 1) == prompt;
      },
      last, timeout);
}

}  // namespace testing_support
