#pragma once
// What must be undone however the program ends: the terminal given back and
// files still being written removed. A normal return or exit() runs it from an
// exit handler; a signal that ends the program (Ctrl-C, SIGTERM, a hang-up,
// Ctrl-\, a crash, ...) runs it from the signal handler and then ends the
// program by the signal's previous action, so the exit status still tells
// which signal it was.
#include <filesystem>

namespace pc {

// Installs the exit and signal handlers; done once, on first need (taking the
// terminal, registering a temporary file). Signals ignored when the program
// started (nohup, a background job of a non-interactive shell) stay ignored.
void installExitCleanup();

// A file being written that must not outlive an interrupted program (a
// temporary archive before it is renamed into place). It is deleted if the
// program ends while it is registered. False when the registry is full
// (kMaxTemporaryFiles) or the path is longer than kMaxTemporaryPath bytes.
constexpr int kMaxTemporaryFiles = 16;
constexpr size_t kMaxTemporaryPath = 4095;
bool addTemporaryFile(const std::filesystem::path& path);
// Takes the file off the registry (it was renamed into place or deleted); the
// file itself is not touched.
void removeTemporaryFile(const std::filesystem::path& path);

// Deletes the registered files now. Safe in a signal handler.
void deleteTemporaryFiles();

}  // namespace pc
