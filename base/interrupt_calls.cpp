// Software-interrupt calls with register sets.
#include "base/interrupt_calls.h"
#include "platform/guest/pc.h"

namespace lxorb {

namespace {

pc::Registers load(const DosRegs& in) {
  pc::Registers r;
  r.ax = static_cast<uint16_t>(in.ax);
  r.bx = static_cast<uint16_t>(in.bx);
  r.cx = static_cast<uint16_t>(in.cx);
  r.dx = static_cast<uint16_t>(in.dx);
  r.bp = static_cast<uint16_t>(in.bp);
  r.si = static_cast<uint16_t>(in.si);
  r.di = static_cast<uint16_t>(in.di);
  r.flags = static_cast<uint16_t>(in.flags);
  r.ds = r.es = pc::dataSegment();
  return r;
}

void store(const pc::Registers& r, DosRegs& out) {
  out.ax = static_cast<int16_t>(r.ax);
  out.bx = static_cast<int16_t>(r.bx);
  out.cx = static_cast<int16_t>(r.cx);
  out.dx = static_cast<int16_t>(r.dx);
  out.bp = static_cast<int16_t>(r.bp);
  out.si = static_cast<int16_t>(r.si);
  out.di = static_cast<int16_t>(r.di);
  out.flags = static_cast<int16_t>(r.flags);
}

DosRegs base(const DosRegsX& x) { return DosRegs{x.ax, x.bx, x.cx, x.dx, x.bp, x.si, x.di, x.flags}; }

bool validInterrupt(int16_t& intNo) {
  if (intNo >= 0 && intNo <= 255) return true;
  intNo = -1;
  return false;
}

}  // namespace

void CallInterrupt(int16_t& intNo, const DosRegs& inRegs, DosRegs& outRegs) {
  if (!validInterrupt(intNo)) return;
  pc::Registers r = load(inRegs);
  pc::interrupt(static_cast<uint8_t>(intNo), r);
  store(r, outRegs);
}

void CallInterruptX(int16_t& intNo, const DosRegsX& inRegs, DosRegsX& outRegs) {
  if (!validInterrupt(intNo)) return;
  pc::Registers r = load(base(inRegs));
  if (inRegs.ds != -1) r.ds = static_cast<uint16_t>(inRegs.ds);
  if (inRegs.es != -1) r.es = static_cast<uint16_t>(inRegs.es);
  pc::interrupt(static_cast<uint8_t>(intNo), r);
  DosRegs plain;
  store(r, plain);
  outRegs.ax = plain.ax;
  outRegs.bx = plain.bx;
  outRegs.cx = plain.cx;
  outRegs.dx = plain.dx;
  outRegs.bp = plain.bp;
  outRegs.si = plain.si;
  outRegs.di = plain.di;
  outRegs.flags = plain.flags;
  outRegs.ds = static_cast<int16_t>(r.ds);
  outRegs.es = static_cast<int16_t>(r.es);
}

}  // namespace lxorb
