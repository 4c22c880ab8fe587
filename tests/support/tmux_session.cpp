#include "tmux_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

using namespace std::chrono_literals;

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

int servers = 0;

}  // namespace

std::string runForOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
  ::pclose(pipe);
  return output;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

TmuxSession::TmuxSession() : socket_("lxorb-" + std::to_string(::getpid()) + "-" + std::to_string(++servers)) {}

TmuxSession::~TmuxSession() {
  endTerminalProcesses(format("pane_tty"));
  tmux("kill-server");
}

bool TmuxSession::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string TmuxSession::tmux(const std::string& arguments) const {
  return runForOutput("tmux -L " + socket_ + " -f /dev/null " + arguments);
}

void TmuxSession::start(const std::string& command, int columns, int rows) {
  tmux("new-session -d -s test -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " + quoted(command));
}

std::vector<std::string> TmuxSession::pane() const {
  std::vector<std::string> lines;
  std::istringstream in(tmux("capture-pane -p -t test"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string TmuxSession::format(const std::string& variable) const {
  std::string value = tmux("display-message -p -t test " + quoted("#{" + variable + "}"));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool TmuxSession::waitForFormat(const std::string& variable, const std::string& value) const {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (format(variable) == value) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool TmuxSession::waitFor(const std::string& text) const {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    for (const auto& line : pane())
      if (line.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace testing_support
