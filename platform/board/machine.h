#pragma once
// The virtual PC: one per program run (one per test). Constructing a machine
// makes it the current one that the libraries' calls reach.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hardware/backend.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/console.h"
#include "platform/dosfs/dos_kernel.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/keyboard.h"
#include "platform/hardware/memory.h"
#include "platform/hardware/mouse.h"
#include "platform/board/program_table.h"

namespace pc {

struct MachineConfig {
  std::filesystem::path startDirectory;            // drive C:; the host's current directory when empty
  std::map<std::string, std::string> environment;  // the host environment (drive mappings, COMSPEC, printers)
  std::string commandTail;                         // as DOS passes it, at most kMaxCommandTail characters
  std::unique_ptr<Backend> backend;                // headless when empty
  // Small files that directory searches report are deflated ahead of PKZIP
  // from the start, not only once PKZIP has run (for a program that archives).
  bool deflateAhead = false;
};

constexpr size_t kMaxCommandTail = 126;

// The DOS command tail for a program's arguments: a blank, then the arguments
// joined by blanks; empty without arguments.
std::string commandTailFor(const std::vector<std::string>& arguments);

// The host environment of this process as a map.
std::map<std::string, std::string> hostEnvironment();

class Machine {
 public:
  explicit Machine(MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static Machine& current();

  Memory& memory() { return memory_; }
  DataSegment& data() { return data_; }
  InterruptTable& interrupts() { return interrupts_; }
  Console& console() { return console_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  Clock& clock() { return clock_; }
  Backend& backend() { return *backend_; }
  DosKernel& dos() { return dos_; }
  ProgramTable& programs() { return programs_; }
  std::optional<std::string> environment(const std::string& name) const;
  bool deflatesAhead() const { return config_.deflateAhead; }

  // Raises a software interrupt; DOS calls count as activity (see pollKey).
  void interrupt(uint8_t number, Registers& regs);

  // A key poll: empty, one character, or code 0 and a scan code. A poll that
  // finds nothing right after another wait with no activity between them
  // sleeps until input arrives or the next tick is due; on the host's clock
  // only once 256 polls in a row have found nothing.
  std::string pollKey();

  // Installs a KeyHook (see keyboard.h); an empty hook removes it, and with
  // it the keys it gave that no poll took yet.
  void setKeyHook(KeyHook hook);
  // Seconds since midnight; a read that finds the same tick as the wait before
  // it, with no activity between, sleeps until the next tick.
  float timer();
  // A tone of the speaker; its duration is waited.
  void sound(int frequency, double ticks);

  uint8_t inPort(uint16_t port);
  // How often the CRT status register has been read.
  uint64_t statusPortReads() const { return statusPortReads_; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  void setInterruptsEnabled(bool enabled) { interruptsEnabled_ = enabled; }

  void noteActivity() { ++activity_; }

 private:
  void initialiseBiosData();
  void initialiseProgram(const std::string& commandTail);
  bool waitingAgain();
  std::string takeHookedKey();
  void idle();

  MachineConfig config_;
  Memory memory_;
  DataSegment data_;
  InterruptTable interrupts_;
  std::unique_ptr<Backend> backend_;
  Clock clock_;
  Console console_;
  Keyboard keyboard_;
  Mouse mouse_;
  KeyHook keyHook_;
  std::deque<Key> hookedKeys_;  // given by the hook, not yet polled
  DosKernel dos_;
  ProgramTable programs_;
  bool interruptsEnabled_ = true;
  uint8_t crtStatus_ = 0;
  uint64_t statusPortReads_ = 0;
  uint64_t activity_ = 0;
  uint64_t lastWaitActivity_ = ~0ull;
  uint32_t quietPolls_ = 0;  // key polls in a row that found nothing, with nothing else done
  uint32_t lastTimerTicks_ = ~0u;
  Machine* previous_ = nullptr;
  static Machine* current_;  // the machine the guest calls reach
};

}  // namespace pc
