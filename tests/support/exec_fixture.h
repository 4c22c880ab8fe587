#pragma once
// A PC whose table of built-in programs holds a recording program of the
// test's own, ECHO.COM, and the calls that load and execute a program
// (21h 4Bh) and read its exit code (4Dh) as a DOS program makes them.
#include <cstdint>
#include <string>
#include <vector>

#include "biosutil.h"
#include "pc_fixture.h"
#include "platform/dos/dos_exec.h"
#include "platform/guest/placement.h"

constexpr uint16_t kSpareSegment = 0x3000;  // free memory for an environment of the test's own

class ExecTest : public PcTest {
 protected:
  struct Call {
    std::string tail;
    std::string comspec;
  };

  void SetUp() override {
    PcTest::SetUp();
    machine->programs().add("ECHO.COM", [this](pc::Machine& m, const std::string& tail) {
      Call call{tail, ""};
      pc::environmentValue(m.memory(), m.dos().environmentSegment, "COMSPEC", call.comspec);
      calls.push_back(call);
      return exitCode;
    });
  }

  // 21h 4Bh with the parameter block as a DOS program builds it; the DOS error
  // or 0.
  int exec(const std::string& name, const std::string& tail, uint16_t environment = 0, uint8_t function = 0) {
    std::string block = std::string(1, static_cast<char>(tail.size())) + tail + "\r";
    pc::Placement nameText(name + '\0');
    pc::Placement tailText(block);
    std::string parameters(14, '\0');
    auto word = [&](size_t at, uint16_t value) {
      parameters[at] = static_cast<char>(value & 0xFF);
      parameters[at + 1] = static_cast<char>(value >> 8);
    };
    word(0, environment);
    word(2, tailText.offset());
    word(4, tailText.segment());
    pc::Placement parameterBlock(parameters);
    lxorb::DosRegsX regs;
    regs.ax = static_cast<int16_t>(0x4B00 | function);
    regs.dx = static_cast<int16_t>(nameText.offset());
    regs.ds = static_cast<int16_t>(nameText.segment());
    regs.bx = static_cast<int16_t>(parameterBlock.offset());
    regs.es = static_cast<int16_t>(parameterBlock.segment());
    int16_t dos = 0x21;
    lxorb::CallInterruptX(dos, regs, regs);
    return (regs.flags & 1) ? static_cast<uint16_t>(regs.ax) : 0;
  }

  uint16_t lastExitCode() {
    lxorb::DosRegs regs;
    regs.ax = 0x4D00;
    int16_t dos = 0x21;
    lxorb::CallInterrupt(dos, regs, regs);
    return static_cast<uint16_t>(regs.ax);
  }

  void writeEnvironment(uint16_t segment, const std::vector<std::string>& strings) {
    uint16_t at = 0;
    for (const std::string& s : strings) {
      machine->memory().writeBytes(segment, at, s + '\0');
      at = static_cast<uint16_t>(at + s.size() + 1);
    }
    machine->memory().write8(segment, at, 0);
  }

  std::vector<Call> calls;
  uint8_t exitCode = 0;
};
