#pragma once
// Host failures that a DOS program has no words for: a drive or a directory
// that cannot be opened or read because the host ran out of file descriptors
// or memory, or a disk failed. DOS answers "path not found" or "access
// denied"; the program that owns the console is given each such problem as a
// value and decides how to tell the user.
#include <functional>
#include <string>

#include "platform/host/host_error.h"

namespace pc {

struct HostProblem {
  std::string place;  // "C:\DOCS", "drive D: (/srv/data)"
  HostError error;

  // "<place> cannot be read: <reason>".
  std::string text() const;
};

// Where a program takes the problems of its run.
using HostProblemSink = std::function<void(const HostProblem&)>;

}  // namespace pc
