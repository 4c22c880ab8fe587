#pragma once
// A shell in a pane of a private tmux server, for tests that drive a
// full-screen program as a person would: keys go in with send-keys and the
// screen comes back with capture-pane. Every wait is bounded, and the server
// is killed when the pane goes out of scope, whatever the test did.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace testing_support {

class TmuxPane {
 public:
  // Starts /bin/sh with the prompt "shell> " in `directory`, in a pane of
  // `columns` x `rows` (no status line).
  explicit TmuxPane(const std::filesystem::path& directory, int columns = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool tmuxAvailable();
  static constexpr const char* kPrompt = "shell> ";

  // Keys by their tmux names ("Down", "Enter", "Escape", "Space", "PageDown", "y").
  void sendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands.
  void typeText(const std::string& literal);

  // The pane's visible rows, joined by "\n" (UTF-8); with `colours`, the SGR
  // sequences of its cells too.
  std::string capture(bool colours = false) const;
  // One row of the last capture, 1-based.
  static std::string row(const std::string& captured, int row);
  std::string paneTitle() const;
  std::string paneSize() const;

  // Polls the pane until the check holds or the time runs out; the last
  // capture is left in `last`.
  bool waitFor(const std::function<bool(const std::string&)>& check, std::string& last,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool waitForText(const std::string& sought, std::string& last,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until the pane's last non-empty row is the shell's prompt alone:
  // the shell waits for a command.
  bool waitForPrompt(std::string& last, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::string tmux(const std::vector<std::string>& arguments, int* exitCode = nullptr) const;

  TempDir home_;  // the server's configuration file
  std::string socket_;
};

}  // namespace testing_support
