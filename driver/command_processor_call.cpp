/*
 * Finds the command processor in the program's DOS environment and runs a command line through it.
 * The lookup reads guest memory by way of the PSP; the run places the name, the tail and a
 * parameter block in guest memory and calls interrupt 21h, function 4Bh. When that succeeds, a
 * second call, 4Dh, gives the exit code; when it fails, the DOS error becomes an error stop.
 */
#include "command_processor_call.h"

#include <string>

#include "biosutil.h"
#include "platform/common/error_stop.h"
#include "platform/guest/pc.h"
#include "platform/guest/placement.h"
#include "target.h"

using namespace lxorb;

namespace {

constexpr uint16_t kEnvironmentSize = 0x8000;  // the most an environment block can hold

// The exit code of the program that ended last, as DOS gives it (4Dh).
int lastExitCode() {
  DosRegs regs;
  regs.ax = 0x4D00;
  int16_t dos = 0x21;
  CallInterrupt(dos, regs, regs);
  // AL holds the exit code; AH tells how the program ended and is masked off.
  return regs.ax & 0xFF;
}

// What DOS says of a program it could not start, in words.
Text dosErrorText(int error) {
  switch (error) {
    case 2: return "no such program";
    case 3: return "no such directory";
    case 5: return "access denied";
    case 8: return "not enough memory";
    case 11: return "not a DOS program";
    case 15: return "no such drive";
    default: return "DOS could not start it";
  }
}

}  // namespace

Text commandProcessor() {
  uint16_t environment = pc::peekWord(programSegmentPrefix(), 0x2C);
  const Text key = "COMSPEC=";
  uint16_t offset = 0;
  while (offset < kEnvironmentSize) {
    Text entry;
    for (char c; offset < kEnvironmentSize && (c = static_cast<char>(pc::peek(environment, offset))) != '\0'; ++offset)
      entry += c;
    ++offset;
    // An empty string marks the end of the environment strings, so what lies behind it is not
    // searched.
    if (entry.empty()) break;
    if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
  }
  return "\\COMMAND.COM";
}

int runThroughCommandProcessor(const Text& program, const Text& command) {
  Text tail = "/C " + command;
  // The length byte counts neither itself nor the carriage return: for DIR the tail is "/C DIR"
  // and the byte is 6.
  Text tailBlock = text::byteChar(static_cast<int>(tail.size())) + tail + "\r";
  pc::Placement name(program + '\0');
  pc::Placement tailText(tailBlock);
  // Environment segment 0 (the caller's), the tail's offset and segment, no FCBs.
  Text block(14, '\0');
  // Offset and segment are stored low byte first: offset 1234h puts 34h in byte 2 and 12h in byte
  // 3.
  block[2] = text::byteChar(tailText.offset() & 0xFF);
  block[3] = text::byteChar(tailText.offset() >> 8);
  block[4] = text::byteChar(tailText.segment() & 0xFF);
  block[5] = text::byteChar(tailText.segment() >> 8);
  pc::Placement parameters(block);

  DosRegsX regs;
  regs.ax = 0x4B00;
  regs.dx = static_cast<int16_t>(name.offset());
  regs.ds = static_cast<int16_t>(name.segment());
  regs.bx = static_cast<int16_t>(parameters.offset());
  regs.es = static_cast<int16_t>(parameters.segment());
  int16_t dos = 0x21;
  CallInterruptX(dos, regs, regs);
  if ((regs.flags & 1) == 0) return lastExitCode();
  int error = static_cast<uint16_t>(regs.ax);
  Text where = "the command processor " + program + " (COMSPEC) cannot be started: " + dosErrorText(error) +
               " (DOS error " + std::to_string(error) + ")";
  // No return follows, so errorStop must not come back.
  lxorb::errorStop(error == 8 ? lxorb::StopKind::OutOfMemory : lxorb::StopKind::InvalidArgument, where);
}
