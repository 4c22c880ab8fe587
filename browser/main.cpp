// browse: a file browser of the directory it is started in (drive C:), full
// screen in the terminal. It takes no arguments.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "browser.h"
#include "host_directory.h"
#include "platform/common/error_stop.h"
#include "platform/machine/machine_assembly.h"
#include "platform/backends/screen_backend.h"
#include "platform/host/terminal.h"
#include "platform/host/worker_thread.h"

int main(int argc, char**) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: browse\n  shows the current directory as drive C:; it takes no arguments\n");
    return 2;
  }
  if (!pc::terminal::isInteractive() || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "browse: needs a terminal on standard input and output\n");
    return 2;
  }
  if (std::optional<std::string> line = pc::mistypedThreadCount())  // before the screen is taken, to stay readable
    std::fprintf(stderr, "browse: %s\n", line->c_str());
  std::setlocale(LC_TIME, "");  // dates as the user writes them
  std::error_code unknown;
  browser::setHostDirectoryOfC(std::filesystem::current_path(unknown).string());
  pc::MachineConfig config;
  config.environment = pc::hostEnvironment();
  config.backend = std::make_unique<pc::ScreenBackend>();
  // What the host could not read is told once the screen is given back: a
  // line written under the full screen would be lost with it.
  std::vector<std::string> problems;
  config.hostProblem = [&problems](const pc::HostProblem& problem) { problems.push_back(problem.text()); };
  int exitCode = 0;
  try {
    pc::AssembledMachine machine(std::move(config));
    browser::runBrowser();
  } catch (const lxorb::ErrorStop& stop) {
    problems.push_back(lxorb::describe(stop));
    exitCode = lxorb::kErrorStopExitCode;
  } catch (const std::exception& error) {
    problems.push_back(error.what());
    exitCode = 1;
  }
  for (const std::string& line : problems) std::fprintf(stderr, "browse: %s\n", line.c_str());
  return exitCode;
}
