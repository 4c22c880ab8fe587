#pragma once
// The driver's target: the one argument of the command line split into drive,
// directory and file name pattern.
#include <cstdint>

#include "base/basic_text.h"

struct Target {
  lxorb::Text drivePart;   // a letter and ":"
  lxorb::Text dirPart;     // from the root, beginning and ending with exactly one "\"
  lxorb::Text specPart;    // the file name pattern; may be empty
  lxorb::Text searchSpec;  // drivePart + dirPart + specPart
};

// The segment of the program's PSP (command tail at 80h, environment at 2Ch),
// as DOS reports it.
uint16_t programSegmentPrefix();

// The command-line tail from its first non-blank character to the carriage
// return (or a byte 0), with a to z in capitals.
lxorb::Text readArgument();

// `currentPath` is the current directory from its first "\" ("\" at the root,
// empty when unknown). The current directory of another drive, for the form
// A:NAME, is asked of DOS. "/" separates as "\" does.
Target splitArgument(const lxorb::Text& argument, const lxorb::Text& currentDrive, const lxorb::Text& currentPath);
