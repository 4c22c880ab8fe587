#pragma once
// What a program starts: the virtual PC put together from its configuration,
// with the BIOS data and the program's memory laid out, the services and the
// built-in programs installed and the backend started. One per program run
// (one per test); while it runs it is the current machine.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/board/machine.h"
#include "platform/host/host_problems.h"

namespace pc {

struct MachineConfig {
  std::filesystem::path startDirectory;            // drive C:; the host's current directory when empty
  std::map<std::string, std::string> environment;  // the host environment (drive mappings, COMSPEC, printers)
  std::string commandTail;                         // as DOS passes it, at most kMaxCommandTail characters
  std::unique_ptr<Backend> backend;                // headless when empty
  // Small files that directory searches report are deflated ahead of PKZIP
  // from the start, not only once PKZIP has run (for a program that archives).
  bool deflateAhead = false;
  // The program polls the keyboard once per piece of work rather than to
  // wait for a key (see Machine::setKeyPollsBetweenWork).
  bool keyPollsBetweenWork = false;
  // Told of each drive or directory the host cannot open or read for a reason
  // DOS has no words for; the problems go untold when it is empty.
  HostProblemSink hostProblem;
};

constexpr size_t kMaxCommandTail = 126;

// The DOS command tail for a program's arguments: a blank, then the arguments
// joined by blanks; empty without arguments.
std::string commandTailFor(const std::vector<std::string>& arguments);

// The host environment of this process as a map.
std::map<std::string, std::string> hostEnvironment();

class AssembledMachine final : public Machine {
 public:
  // Throws std::length_error for a command tail longer than kMaxCommandTail,
  // and what the backend throws when it cannot start.
  explicit AssembledMachine(MachineConfig config);
};

}  // namespace pc
