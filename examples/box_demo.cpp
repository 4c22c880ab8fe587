// box_demo: draws a framed box with a shadow, a title and a separator on the
// full screen of the terminal and waits for a key.
#include <cstdio>
#include <memory>

#include "platform/common/error_stop.h"
#include "platform/machine/machine_assembly.h"
#include "platform/guest/pc.h"
#include "platform/backends/screen_backend.h"
#include "platform/host/terminal.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

void drawDemo() {
  DrawBox(1, 1, 25, 80, box::kClear, colour::kWhite, colour::kBlue, "");
  DrawBox(6, 20, 16, 60, box::kDouble + box::kShadow, colour::kYellow, colour::kBlue, " Box demo ");
  DrawSeparator(9, 20, 9, 60, separator::kDoubleToDoubleSides, colour::kYellow, colour::kBlue);
  WriteDirect("Code page 437 frames on the screen", 8, 23, ColourAttribute(colour::kBrightWhite, colour::kBlue));
  int16_t column = 0;
  PrintAt(12, column, colour::kBrightCyan, colour::kBlue, "Press any key to end");
}

}  // namespace

int main() {
  if (!pc::terminal::isInteractive()) {
    std::fprintf(stderr, "box_demo: needs a terminal on standard input\n");
    return 2;
  }
  pc::MachineConfig config;
  config.environment = pc::hostEnvironment();
  config.backend = std::make_unique<pc::ScreenBackend>();
  try {
    pc::AssembledMachine machine(std::move(config));
    drawDemo();
    while (pc::pollKey().empty()) {
    }
    return 0;
  } catch (const lxorb::ErrorStop& stop) {
    std::fprintf(stderr, "box_demo: %s\n", lxorb::describe(stop).c_str());
    return lxorb::kErrorStopExitCode;
  }
}
