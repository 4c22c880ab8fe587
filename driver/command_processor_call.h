#pragma once
// Running a command line through the command processor, as a DOS program
// does: the one named by COMSPEC, started with Load and Execute Program.
#include "base/basic_text.h"

// The command processor: the text behind the first environment string that
// begins with exactly "COMSPEC=", else "\COMMAND.COM".
lxorb::Text commandProcessor();

// Runs a command line through the command processor with the driver's own
// environment, waits for it to end and returns its exit code. A command
// processor that cannot be started is an error stop: for lack of memory on
// DOS error 8, else for an invalid argument.
int runThroughCommandProcessor(const lxorb::Text& program, const lxorb::Text& command);
