#pragma once
// The board: the PC's hardware with its DOS kernel and the table of built-in
// programs, and what every service reaches through them (the environment,
// software interrupts, key polls and the waits on them, the clock, the
// speaker, ports and the interrupt flag). The machine layer puts one together
// and starts it; once started it is the current one that the libraries' calls
// reach, until it ends.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/board/program_table.h"
#include "platform/dosfs/dos_kernel.h"
#include "platform/hardware/hardware.h"
#include "platform/hardware/spin_detector.h"

namespace pc {

class Machine : public Hardware {
 public:
  // The host environment as the machine was given it (drive mappings,
  // COMSPEC, printers).
  using Environment = std::map<std::string, std::string>;

  ~Machine() override;

  static Machine& current();

  DosKernel& dos() { return dos_; }
  ProgramTable& programs() { return programs_; }
  std::optional<std::string> environment(const std::string& name) const;
  bool deflatesAhead() const { return deflateAhead_; }

  // Raises a software interrupt; DOS calls count as activity (see pollKey).
  void interrupt(uint8_t number, Registers& regs);

  // A key poll: empty, one character, or code 0 and a scan code. A poll that
  // finds nothing sleeps until input arrives or the next tick is due once the
  // program spins on the keyboard (see SpinDetector), never while it works
  // between its polls.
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

  // The program polls the keyboard between pieces of work, once per piece
  // (the archiving run): its polls back to back are taken for a wait only
  // after a tick of them, not a millisecond.
  void setKeyPollsBetweenWork(bool between) {
    spinning_ = SpinDetector(between ? SpinDetector::kSpinningBetweenWork : SpinDetector::kSpinningWhenWaiting);
  }

 protected:
  // The parts, not yet started: no service installed, the backend not taken.
  // Drive C: is `startDirectory`; the environment maps the other drives.
  Machine(std::unique_ptr<Backend> backend, Environment environment, const std::filesystem::path& startDirectory,
          bool deflateAhead);
  // Starts the backend and makes this the current machine; called once, when
  // the machine is whole.
  void start();

 private:
  bool waitingAgain();
  void sleepIfSpinning();
  SpinDetector::Time pollTime();
  std::string takeHookedKey();
  void idle();

  Environment environment_;
  bool deflateAhead_;
  KeyHook keyHook_;
  std::deque<Key> hookedKeys_;  // given by the hook, not yet polled
  DosKernel dos_;
  ProgramTable programs_;
  bool interruptsEnabled_ = true;
  uint8_t crtStatus_ = 0;
  uint64_t statusPortReads_ = 0;
  uint64_t activity_ = 0;
  uint64_t lastWaitActivity_ = ~0ull;
  SpinDetector spinning_;
  uint64_t virtualPolls_ = 0;  // quiet key polls, a microsecond each on the virtual clock
  uint32_t lastTimerTicks_ = ~0u;
  bool started_ = false;
  Machine* previous_ = nullptr;
  static Machine* current_;  // the machine the guest calls reach
};

}  // namespace pc
