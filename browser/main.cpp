// browse: a file browser of the directory it is started in (drive C:), full
// screen in the terminal. It takes no arguments.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "browser.h"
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
  pc::tellOfMistypedThreadCount();  // before the screen is taken, where it stays to be read
  pc::MachineConfig config;
  config.environment = pc::hostEnvironment();
  config.backend = std::make_unique<pc::ScreenBackend>();
  try {
    pc::AssembledMachine machine(std::move(config));
    browser::runBrowser();
    return 0;
  } catch (const lxorb::ErrorStop& stop) {
    std::fprintf(stderr, "browse: %s\n", lxorb::describe(stop).c_str());
    return lxorb::kErrorStopExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "browse: %s\n", error.what());
    return 1;
  }
}
