#pragma once
// What must be undone however the program ends: the terminal given back and
// files still being written removed. A normal return or exit() runs it from an
// exit handler; every signal whose default action ends the program (Ctrl-C,
// SIGTERM, a hang-up, Ctrl-\, a crash, the timers, the real-time signals, ...)
// runs it from the signal handler and then ends the program by the signal's
// previous action, so the exit status still tells which signal it was.
#include <string>

namespace pc {

// Installs the exit and signal handlers; done once, on first need (taking the
// terminal, registering a temporary file). Signals ignored when the program
// started (nohup, a background job of a non-interactive shell) stay ignored.
void installExitCleanup();

// A file being written that must not outlive an interrupted program (a
// temporary archive before it is renamed into place), named by its directory's
// descriptor and its name there: it is found however long the directory's path
// is and wherever the directory is moved meanwhile. The descriptor must stay
// open while the file is registered. It is deleted if the program ends while
// it is registered. False when the registry is full (kMaxTemporaryFiles) or the
// name is longer than a host name can be.
constexpr int kMaxTemporaryFiles = 16;
bool addTemporaryFile(int directoryFd, const std::string& name);
// Takes the file off the registry (it was renamed into place or deleted); the
// file itself is not touched.
void removeTemporaryFile(int directoryFd, const std::string& name);

// Deletes the registered files now. Safe in a signal handler.
void deleteTemporaryFiles();

// Held while a temporary file is made and registered (the other signals
// blocked meanwhile): a fault signal that another process sends (kill -SEGV)
// waits until the last hold goes, so that it finds the file registered. A
// fault of the program's own code is never held. Installs the handlers first.
class SentFaultsHeld {
 public:
  SentFaultsHeld();
  ~SentFaultsHeld();
  SentFaultsHeld(const SentFaultsHeld&) = delete;
  SentFaultsHeld& operator=(const SentFaultsHeld&) = delete;
};

}  // namespace pc
