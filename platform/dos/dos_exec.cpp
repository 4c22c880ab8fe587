// Load and execute program (4Bh 00h) and the exit code of the last program
// (4Dh). The built-in programs of drive Z: run in this process with their own
// command tail and environment; a host file is no DOS program.
#include "platform/dos/dos_exec.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"
#include "platform/dos/dos_services.h"

namespace pc {

namespace {

// The longest command tail: the count byte holds up to 127 characters.
constexpr size_t kMaxTail = 127;

// What a running program changes that its parent gets back when it ends.
class ChildScope {
 public:
  ChildScope(DosKernel& dos, uint16_t environmentSegment)
      : dos_(dos), environment_(dos.environmentSegment), dtaSegment_(dos.dtaSegment), dtaOffset_(dos.dtaOffset) {
    ++dos.programDepth;
    dos.environmentSegment = environmentSegment;
  }
  ~ChildScope() {
    --dos_.programDepth;
    dos_.environmentSegment = environment_;
    dos_.dtaSegment = dtaSegment_;
    dos_.dtaOffset = dtaOffset_;
  }
  ChildScope(const ChildScope&) = delete;
  ChildScope& operator=(const ChildScope&) = delete;

 private:
  DosKernel& dos_;
  uint16_t environment_, dtaSegment_, dtaOffset_;
};

// The command tail a parameter block points at: count, characters, carriage return.
std::string readTail(const Memory& memory, uint16_t segment, uint16_t offset) {
  size_t count = std::min<size_t>(memory.read8(segment, offset), kMaxTail);
  std::string tail = memory.readBytes(segment, static_cast<uint16_t>(offset + 1), count);
  size_t end = tail.find('\r');
  return end == std::string::npos ? tail : tail.substr(0, end);
}

}  // namespace

DosError executeProgram(Machine& machine, const std::string& dosPath, const std::string& tail,
                        uint16_t environmentSegment) {
  DosKernel& dos = machine.dos();
  HostLocation location;
  if (DosError error = dos.fileSystem.locate(dosPath, location); error != DosError::None) return error;
  const ProgramTable::Program* program = nullptr;
  if (location.driveLetter == DriveTable::kBuiltInLetter) {
    program = machine.programs().find(location.hostName);
    if (!program) return DosError::FileNotFound;
  } else {
    if (!location.exists) return DosError::FileNotFound;
    struct stat status {};
    if (::fstatat(location.directory.get(), location.hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(status.st_mode))
      return DosError::AccessDenied;
    return DosError::BadFormat;
  }
  if (dos.programDepth >= kMaxProgramNesting) return DosError::NotEnoughMemory;

  uint8_t exitCode;
  {
    ChildScope child(dos, environmentSegment == 0 ? dos.environmentSegment : environmentSegment);
    exitCode = (*program)(machine, tail.substr(0, kMaxTail));
  }
  dos.lastExitCode = exitCode;  // AH 0: ended normally
  return DosError::None;
}

bool environmentValue(const Memory& memory, uint16_t environmentSegment, const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  uint16_t offset = 0;
  while (offset < layout::kEnvironmentSize) {
    std::string entry = memory.readAsciiz(environmentSegment, offset, layout::kEnvironmentSize - offset);
    if (entry.empty()) return false;
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      value = entry.substr(prefix.size());
      return true;
    }
    offset = static_cast<uint16_t>(offset + entry.size() + 1);
  }
  return false;
}

void installDosExecServices(Machine& machine) {
  InterruptTable& interrupts = machine.interrupts();

  // 4Bh AL 00h load and execute: DS:DX the program's name, ES:BX the
  // parameter block (environment segment, command tail as offset and
  // segment, two FCB pointers that are not used).
  auto loadAndExecute = [&machine](Registers& r) {
    if (r.al() != 0x00) return DosError::InvalidFunction;
    const Memory& memory = machine.memory();
    std::string name = memory.readAsciiz(r.ds, r.dx, kMaxPathArgument);
    uint16_t environment = memory.read16(r.es, r.bx);
    uint16_t tailOffset = memory.read16(r.es, static_cast<uint16_t>(r.bx + 2));
    uint16_t tailSegment = memory.read16(r.es, static_cast<uint16_t>(r.bx + 4));
    DosError error = executeProgram(machine, name, readTail(memory, tailSegment, tailOffset), environment);
    if (error == DosError::None) r.ax = 0;
    return error;
  };
  interrupts.provide(0x21, 0x4B, dosService(loadAndExecute));

  // 4Dh exit code of the last program: AL the code, AH how it ended (0
  // normally); read once, as DOS gives it.
  auto exitCode = [&machine](Registers& r) {
    r.ax = machine.dos().lastExitCode;
    machine.dos().lastExitCode = 0;
    return DosError::None;
  };
  interrupts.provide(0x21, 0x4D, dosService(exitCode));
}

}  // namespace pc
