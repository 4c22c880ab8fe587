#pragma once
// Software-interrupt calls with register sets, shared by both libraries.
#include <cstdint>

namespace lxorb {

// ---- Software-interrupt calls --------------------------------------------

struct DosRegs {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};

struct DosRegsX {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
  int16_t ds = 0, es = 0;  // -1 keeps the program's own segment
};

// Loads the registers, raises interrupt intNo and stores all registers and
// flags into outRegs (which may be inRegs). An intNo outside 0 to 255 is set
// to -1 and nothing else happens.
void CallInterrupt(int16_t& intNo, const DosRegs& inRegs, DosRegs& outRegs);
void CallInterruptX(int16_t& intNo, const DosRegsX& inRegs, DosRegsX& outRegs);

}  // namespace lxorb
