#include "tmux_pane.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Runs a program with its arguments (no shell) and returns its standard
// output; its standard error goes to /dev/null.
std::string runProgram(const std::vector<std::string>& argv, int* exitCode) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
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

// Ends (SIGKILL) every process whose controlling terminal is `tty`, so that
// none outlives a failed test.
void endTerminalProcesses(const std::string& tty) {
  struct stat device {};
  if (tty.empty() || ::stat(tty.c_str(), &device) != 0) return;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream statFile(entry.path() / "stat");
    std::string line;
    std::getline(statFile, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    long parent, group, session, terminal;
    if (!(fields >> state >> parent >> group >> session >> terminal)) continue;
    if (terminal == static_cast<long>(device.st_rdev)) ::kill(std::stoi(name), SIGKILL);
  }
}

constexpr const char* kSession = "test";

}  // namespace

bool TmuxPane::tmuxAvailable() {
  int code = -1;
  runProgram({"tmux", "-V"}, &code);
  return code == 0;
}

TmuxPane::TmuxPane(const std::vector<std::string>& command, const std::filesystem::path& directory, int columns,
                   int rows)
    : socket_((home_ / "tmux.socket").string()) {
  std::filesystem::path config = home_.write("tmux.conf", "set -g status off\nset -g history-limit 0\n");
  std::vector<std::string> arguments = {"-f",          config.string(),
                                        "new-session", "-d",
                                        "-s",          kSession,
                                        "-x",          std::to_string(columns),
                                        "-y",          std::to_string(rows),
                                        "-c",          directory.string()};
  // Two words or more are run as they stand; a single one tmux would hand to a shell.
  arguments.insert(arguments.end(), command.begin(), command.end());
  if (command.size() == 1) arguments.insert(arguments.end() - 1, "env");
  int code = -1;
  tmux(arguments, &code);
  if (code != 0) throw std::runtime_error("tmux new-session failed");
}

TmuxPane::TmuxPane(const std::filesystem::path& directory, int columns, int rows)
    : TmuxPane({"env", "-u", "ENV", std::string("PS1=") + kPrompt, "/bin/sh", "-i"}, directory, columns, rows) {}

TmuxPane::~TmuxPane() {
  endTerminalProcesses(format("pane_tty"));
  tmux({"kill-server"});
}

std::string TmuxPane::tmux(const std::vector<std::string>& arguments, int* exitCode) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runProgram(argv, exitCode);
}

void TmuxPane::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSession};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

void TmuxPane::typeText(const std::string& literal) { tmux({"send-keys", "-t", kSession, "-l", literal}); }

void TmuxPane::typeLine(const std::string& line) {
  typeText(line);
  sendKeys({"Enter"});
}

void TmuxPane::sendBytes(const std::string& bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSession, "-H"};
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char byte : bytes) arguments.push_back({kHex[byte >> 4], kHex[byte & 15]});
  tmux(arguments);
}

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxPane::hangUp() { tmux({"kill-session", "-t", kSession}); }

std::string TmuxPane::capture(bool colours) const {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", kSession};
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

std::string TmuxPane::format(const std::string& variable) const {
  std::string value = tmux({"display-message", "-p", "-t", kSession, "#{" + variable + "}"});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool TmuxPane::waitFor(const std::function<bool(const std::string&)>& check, std::string& last,
                       std::chrono::milliseconds timeout, bool colours) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    last = capture(colours);
    if (check(last)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxPane::waitForText(const std::string& sought, std::string& last, std::chrono::milliseconds timeout) const {
  return waitFor([&](const std::string& pane) { return pane.find(sought) != std::string::npos; }, last, timeout);
}

bool TmuxPane::waitForFormat(const std::string& variable, const std::string& value,
                             std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (format(variable) == value) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
