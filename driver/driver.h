#pragma once
// The main routine: command line and target, then the per-file run.
#include "target.h"

// The exit codes of a run, beside 0.
constexpr int kSomeFailed = 1;    // a file could not be archived, the target is not there or cannot be read
constexpr int kStoppedByEsc = 3;  // Esc stopped the run before its last file (and nothing failed)

// Runs the driver on the current machine and returns the exit code.
int runDriver();

// What became of the per-file run.
struct RunOutcome {
  long failed = 0;       // files that could not be archived (or a target that gave none)
  bool stopped = false;  // by Esc
};

// The per-file archiving run over the target; prints the count line.
RunOutcome runArchiving(const Target& target);
