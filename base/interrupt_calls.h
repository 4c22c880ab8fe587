#pragma once
/// @file interrupt_calls.h
/// Software-interrupt calls with register sets: the one way BIOSUTIL and
/// SCRNUTIL reach the DOS and BIOS services of the virtual PC, offered to
/// programs too (included by biosutil.h).
#include <cstdint>

namespace lxorb {

// ---- Software-interrupt calls --------------------------------------------

/// The registers of a software-interrupt call. AH and AL are the high and low
/// byte of ax (0x4700 is AH 47h, AL 0); bit 0 of flags is the carry flag,
/// which DOS sets when it reports a failure. A call starts from zeros and
/// sets the registers its service reads.
struct DosRegs {
  int16_t ax = 0;     ///< AX: AH is its high byte, AL its low one
  int16_t bx = 0;     ///< BX
  int16_t cx = 0;     ///< CX
  int16_t dx = 0;     ///< DX
  int16_t bp = 0;     ///< BP
  int16_t si = 0;     ///< SI
  int16_t di = 0;     ///< DI
  int16_t flags = 0;  ///< the flags; bit 0 is the carry
};

/// The registers of DosRegs and the segment registers DS and ES, for the
/// services that take or give an address (DS:DX, ES:BX).
struct DosRegsX {
  int16_t ax = 0;     ///< AX: AH is its high byte, AL its low one
  int16_t bx = 0;     ///< BX
  int16_t cx = 0;     ///< CX
  int16_t dx = 0;     ///< DX
  int16_t bp = 0;     ///< BP
  int16_t si = 0;     ///< SI
  int16_t di = 0;     ///< DI
  int16_t flags = 0;  ///< the flags; bit 0 is the carry
  int16_t ds = 0;     ///< DS; -1 keeps the program's own data segment
  int16_t es = 0;     ///< ES; -1 keeps the program's own data segment
};

/// Raises software interrupt `intNo` (0 to 255) with the registers of
/// `inRegs` and sets `outRegs` (which may be `inRegs`) to every register and
/// the flags as the service left them. DS and ES are the program's data
/// segment. An `intNo` outside 0 to 255 is set to -1 and nothing else
/// happens; a service the PC does not provide returns as DOS does, with the
/// carry set and AX 1. Needs a running virtual PC.
void CallInterrupt(int16_t& intNo, const DosRegs& inRegs, DosRegs& outRegs);

/// As CallInterrupt, with DS and ES loaded from `inRegs` (-1 for the
/// program's own data segment) and given back in `outRegs`.
void CallInterruptX(int16_t& intNo, const DosRegsX& inRegs, DosRegsX& outRegs);

}  // namespace lxorb
