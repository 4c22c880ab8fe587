// The mouse driver's services (INT 33h), in text mode: positions in points of
// the 640 x 200 virtual screen, 8 a cell. A reset asks the backend to report
// the terminal's mouse; a program that never resets the mouse leaves the
// terminal's mouse to the terminal.
#include "platform/bios/bios_services.h"
#include "platform/board/machine.h"
#include "platform/hardware/mouse.h"

namespace pc {

namespace {

constexpr uint16_t kDriverInstalled = 0xFFFF;
constexpr uint16_t kButtonCount = 3;

void answerCounted(Registers& r, const Mouse& mouse, const Mouse::Counted& counted) {
  r.ax = mouse.buttons();
  r.bx = counted.count;
  r.cx = counted.x;
  r.dx = counted.y;
}

}  // namespace

void installMouseServices(Machine& machine) {
  InterruptTable& interrupts = machine.interrupts();
  interrupts.provide(0x33, [&machine](Registers& r) {
    Mouse& mouse = machine.mouse();
    switch (r.ax) {
      case 0x0000:  // reset and status
        mouse.reset();
        machine.backend().reportMouse(machine, true);
        r.ax = kDriverInstalled;
        r.bx = kButtonCount;
        return;
      case 0x0001: mouse.show(); return;
      case 0x0002: mouse.hide(); return;
      case 0x0003:  // position and buttons
        r.bx = mouse.buttons();
        r.cx = mouse.x();
        r.dx = mouse.y();
        return;
      case 0x0005: answerCounted(r, mouse, mouse.takePresses(r.bx)); return;
      case 0x0006: answerCounted(r, mouse, mouse.takeReleases(r.bx)); return;
      default: return;  // functions this driver lacks change nothing
    }
  });
}

}  // namespace pc
