#pragma once
// The main routine: command line and target, then the per-file run.
#include "target.h"

// Runs the driver on the current machine and returns the exit code: 0, or 1
// when a file could not be archived.
int runDriver();

// The per-file archiving run over the target; prints the count line and
// returns how many files could not be archived.
long runArchiving(const Target& target);
