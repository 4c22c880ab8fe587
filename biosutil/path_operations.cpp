// Making, removing and changing directories and deleting files through DOS:
// one procedure, the DOS function the only difference.
#include "biosutil.h"
#include "platform/guest/placement.h"

namespace lxorb {

namespace {

void pathOperation(int16_t function, const Text& name, int16_t& ok) {
  if (name.empty()) {
    ok = 0;
    return;
  }
  Text asciiz = text::upper(name) + '\0';
  int16_t intNo = 0x21;
  DosRegsX regs;
  {
    pc::Placement placed(asciiz);
    regs.ax = function;
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.dx = static_cast<int16_t>(placed.offset());
    CallInterruptX(intNo, regs, regs);
  }
  ok = (regs.flags & 1) ? 0 : 1;
}

}  // namespace

void MakeDirectory(const Text& name, int16_t& ok) { pathOperation(0x3900, name, ok); }
void RemoveDirectory(const Text& name, int16_t& ok) { pathOperation(0x3A00, name, ok); }
void ChangeDirectory(const Text& name, int16_t& ok) { pathOperation(0x3B00, name, ok); }
void DeleteFile(const Text& name, int16_t& ok) { pathOperation(0x4100, name, ok); }

}  // namespace lxorb
