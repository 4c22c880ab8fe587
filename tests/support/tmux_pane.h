#pragma once
// A program in a pane of a tmux server of the test's own, for tests that use
// a real terminal as a person would: keys go in with send-keys and the screen
// comes back with capture-pane. tmux is run with argument vectors (no shell),
// its socket lives in a temporary directory of the pane's own, every wait is
// bounded, and the server and every process of the pane's terminal are ended
// when the pane goes out of scope, whatever the test did.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace testing_support {

class TmuxPane {
 public:
  // Runs `command` (a program and its arguments) in `directory`, in a pane of
  // `columns` x `rows` (no status line).
  TmuxPane(const std::vector<std::string>& command, const std::filesystem::path& directory, int columns = 80,
           int rows = 25);
  // Runs /bin/sh, interactive with job control and the prompt kPrompt.
  explicit TmuxPane(const std::filesystem::path& directory, int columns = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool tmuxAvailable();
  static constexpr const char* kPrompt = "shell> ";

  // Keys by their tmux names ("Down", "Enter", "Escape", "Space", "C-c", "y").
  void sendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands.
  void typeText(const std::string& literal);
  // Text typed, then Enter: a command line for the shell.
  void typeLine(const std::string& line);
  // Bytes as the terminal would send them (mouse reports, say), unchanged.
  void sendBytes(const std::string& bytes);
  void resize(int columns, int rows);
  // Kills the session: the pane's terminal goes away under its programs.
  void hangUp();

  // The pane's visible rows, joined by "\n" (UTF-8); with `colours`, the SGR
  // sequences of its cells too.
  std::string capture(bool colours = false) const;
  // One row of a capture, 1-based.
  static std::string row(const std::string& captured, int row);
  // The value of a tmux format variable of the pane ("alternate_on",
  // "cursor_flag", "pane_title", "pane_tty", ...).
  std::string format(const std::string& variable) const;

  // Polls the pane until the check holds or the time runs out; the last
  // capture is left in `last` (with the colours' sequences when asked).
  bool waitFor(const std::function<bool(const std::string&)>& check, std::string& last,
               std::chrono::milliseconds timeout = std::chrono::seconds(10), bool colours = false) const;
  bool waitForText(const std::string& sought, std::string& last,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool waitForFormat(const std::string& variable, const std::string& value,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until the pane's last non-empty row is the shell's prompt alone:
  // the shell waits for a command.
  bool waitForPrompt(std::string& last, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::string tmux(const std::vector<std::string>& arguments, int* exitCode = nullptr) const;

  TempDir home_;  // the server's socket and configuration file
  std::string socket_;
};

}  // namespace testing_support
