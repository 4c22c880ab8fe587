#pragma once
// A tmux server of the test's own, to run a program of the project in a real
// terminal and read what it shows; ended, with every process of its pane,
// when the session goes.
#include <string>
#include <vector>

namespace testing_support {

// Runs a shell command and returns its standard output.
std::string runForOutput(const std::string& command);
std::string quoted(const std::string& text);

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();

  std::string tmux(const std::string& arguments) const;
  void start(const std::string& command, int columns, int rows);
  std::vector<std::string> pane() const;
  std::string format(const std::string& variable) const;
  // Wait at most 10 seconds for a format variable's value, or for the pane
  // to show a text.
  bool waitForFormat(const std::string& variable, const std::string& value) const;
  bool waitFor(const std::string& text) const;

 private:
  std::string socket_;
};

}  // namespace testing_support
