// Machine settings: memory size, initial video mode, the verify switch and
// print screen.
#include "biosutil.h"

namespace lxorb {

namespace {

// AX after interrupt intNo with AX set, every other register 0.
int16_t callForAx(int16_t intNo, int16_t ax) {
  DosRegs regs;
  regs.ax = ax;
  CallInterrupt(intNo, regs, regs);
  return regs.ax;
}

}  // namespace

void GetMemorySize(int16_t& kilobytes) { kilobytes = callForAx(0x12, 0); }

// 1 is 40 x 25 colour, 2 80 x 25 colour, 3 80 x 25 monochrome, 0 an adapter
// with its own BIOS.
void GetInitialVideoMode(int16_t& mode) { mode = static_cast<int16_t>((callForAx(0x11, 0) & 0x30) / 16); }

// On for 1 only; any other value turns verifying off.
void SetVerify(const int16_t& on) { callForAx(0x21, on == 1 ? 0x2E01 : 0x2E00); }

void PrintScreen() { callForAx(0x05, 0); }

}  // namespace lxorb
