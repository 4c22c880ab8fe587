#pragma once
// The main routine: command line and target, then the per-file run.
#include "target.h"

// Runs the driver on the current machine and returns the exit code.
int runDriver();

// The per-file archiving run over the target; prints the count line.
void runArchiving(const Target& target);
