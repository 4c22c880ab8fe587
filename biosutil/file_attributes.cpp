// Reading and setting the attributes of a file through DOS (21h 43h).
#include "attribute_text.h"
#include "biosutil.h"
#include "platform/guest/placement.h"

namespace lxorb {

void GetFileAttributes(const Text& name, Text& attributes, int16_t& ok) {
  attributes.clear();
  Text asciiz = name + '\0';
  int16_t intNo = 0x21;
  DosRegsX regs;
  {
    pc::Placement placed(asciiz);
    regs.ax = 0x4300;
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.dx = static_cast<int16_t>(placed.offset());
    CallInterruptX(intNo, regs, regs);
  }
  if (regs.flags & 1) {
    ok = 0;
    return;
  }
  ok = 1;
  attributes = attributeText(regs.cx);
}

void SetFileAttributes(const Text& name, const Text& letters, int16_t& ok) {
  Text current;
  GetFileAttributes(name, current, ok);
  if (ok == 0) return;
  if (text::contains(current, "V") || text::contains(current, "D")) {
    ok = 0;
    return;
  }
  int16_t value = 0;
  if (text::contains(letters, "R")) value += 1;
  if (text::contains(letters, "H")) value += 2;
  if (text::contains(letters, "S")) value += 4;
  if (text::contains(letters, "A")) value += 32;
  Text asciiz = name + '\0';
  int16_t intNo = 0x21;
  DosRegsX regs;
  {
    pc::Placement placed(asciiz);
    regs.ax = 0x4301;
    regs.cx = value;
    regs.ds = static_cast<int16_t>(placed.segment());
    regs.dx = static_cast<int16_t>(placed.offset());
    CallInterruptX(intNo, regs, regs);
  }
  ok = (regs.flags & 1) ? 0 : 1;
}

}  // namespace lxorb
