// lx_orb: puts each file of a directory that matches a pattern into a ZIP
// archive of its own. The directory it is started in is drive C:.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "environment_check.h"
#include "host_arguments.h"
#include "standard_descriptors.h"
#include "platform/common/cp437.h"
#include "platform/common/error_stop.h"
#include "platform/machine/machine_assembly.h"
#include "platform/backends/stream_backend.h"
#include "platform/host/worker_thread.h"

int main(int argc, char** argv) {
  const bool outputClosed = occupyClosedStandardDescriptors();
  HostArguments arguments = readHostArguments({argv + 1, argv + argc});
  if (arguments.answered && outputClosed && *arguments.answered == 0) {
    tellOfUnwritableOutput(EBADF);
    return kOutputFailed;
  }
  if (arguments.answered) return *arguments.answered;
  std::vector<std::string> dosArguments;
  if (!arguments.pattern.empty()) dosArguments.push_back(pc::cp437::fromUtf8(arguments.pattern));
  std::string tail = pc::commandTailFor(dosArguments);
  if (tail.size() > pc::kMaxCommandTail) {
    std::fprintf(stderr, "lx_orb: the command line is %zu characters long; DOS passes at most %zu\n", tail.size(),
                 pc::kMaxCommandTail);
    return kArgumentsRefused;
  }

  if (std::optional<std::string> line = pc::mistypedThreadCount())  // before the first line of the run
    std::fprintf(stderr, "lx_orb: %s\n", line->c_str());
  pc::MachineConfig config;
  config.environment = pc::hostEnvironment();
  for (const std::string& line : unusedSettings(config.environment)) std::fprintf(stderr, "lx_orb: %s\n", line.c_str());
  // The entries' DOS dates are local times: with TZ unset, the C library
  // may take the status of /etc/localtime for each; the same zone named in
  // TZ is read once.
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
  config.commandTail = tail;
  auto backend = std::make_unique<pc::StreamBackend>();
  pc::StreamBackend& stream = *backend;
  config.backend = std::move(backend);
  config.deflateAhead = true;
  config.keyPollsBetweenWork = true;  // once per row of the run, not to wait
  config.hostProblem = [](const pc::HostProblem& problem) {
    std::fprintf(stderr, "lx_orb: %s\n", problem.text().c_str());
  };
  try {
    pc::AssembledMachine machine(std::move(config));
    int exitCode = runDriver();
    // Output that could not be written is a failure, as for GNU programs; the archives made stay.
    stream.writePending();
    const int outputError = outputClosed ? EBADF : stream.outputError();
    if (outputError == 0) return exitCode;
    tellOfUnwritableOutput(outputError);
    return exitCode == 0 || exitCode == kStoppedByEsc ? kOutputFailed : exitCode;
  } catch (const lxorb::ErrorStop& stop) {
    std::fprintf(stderr, "lx_orb: %s\n", pc::cp437::toUtf8(lxorb::describe(stop)).c_str());
    return lxorb::kErrorStopExitCode;
  }
}
