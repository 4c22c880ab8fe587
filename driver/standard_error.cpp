#include "standard_error.h"

#include "biosutil.h"
#include "platform/guest/placement.h"

using namespace lxorb;

void printErrorLine(const Text& line) {
  constexpr int16_t kStandardError = 2;
  Text bytes = line + "\r\n";
  pc::Placement text(bytes);
  DosRegsX regs;
  regs.ax = 0x4000;
  regs.bx = kStandardError;
  regs.cx = static_cast<int16_t>(bytes.size());
  regs.dx = static_cast<int16_t>(text.offset());
  regs.ds = static_cast<int16_t>(text.segment());
  int16_t dos = 0x21;
  CallInterruptX(dos, regs, regs);
}
