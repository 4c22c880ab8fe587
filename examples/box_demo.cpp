// box_demo: draws a framed box with a shadow, a title and a separator on the
// full screen of the terminal and waits for a key.
#include <cstdio>
#include <exception>

#include "scrnutil.h"
#include "virtual_pc.h"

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
  if (!terminalOnStandardInput()) {
    std::fprintf(stderr, "box_demo: needs a terminal on standard input\n");
    return 2;
  }
  PcConfig config;
  config.display = Display::FullScreen;
  config.environment = hostEnvironment();
  try {
    VirtualPc virtualPc(std::move(config));
    drawDemo();
    waitKey();
    return 0;
  } catch (const ErrorStop& stop) {
    std::fprintf(stderr, "box_demo: %s\n", describe(stop).c_str());
    return kErrorStopExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "box_demo: %s\n", error.what());
    return 1;
  }
}
