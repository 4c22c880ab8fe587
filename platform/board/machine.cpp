#include "platform/board/machine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "platform/backends/headless_backend.h"
#include "platform/board/services.h"

extern char** environ;

namespace pc {

namespace {
Machine* currentMachine = nullptr;

std::filesystem::path startDirectoryOf(const MachineConfig& config) {
  return config.startDirectory.empty() ? std::filesystem::current_path() : config.startDirectory;
}
}  // namespace

std::string commandTailFor(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const auto& argument : arguments) tail += " " + argument;
  return tail;
}

std::map<std::string, std::string> hostEnvironment() {
  std::map<std::string, std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    size_t eq = text.find('=');
    if (eq != std::string::npos) out.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  return out;
}

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      backend_(config_.backend ? std::move(config_.backend) : std::make_unique<HeadlessBackend>()),
      clock_(backend_->clockMode()),
      console_(*this),
      dos_(DriveTable::fromEnvironment(startDirectoryOf(config_),
                                       [this](const std::string& name) { return environment(name); })) {
  if (config_.commandTail.size() > kMaxCommandTail)
    throw std::length_error("the command line is longer than the 126 characters DOS can pass");
  previous_ = currentMachine;
  currentMachine = this;
  initialiseBiosData();
  initialiseProgram(config_.commandTail);
  installDosCoreServices(*this);
  installDosFileServices(*this);
  installDosDiskServices(*this);
  installDosExecServices(*this);
  installVideoBios(*this);
  installMachineBios(*this);
  installBuiltInPrograms(*this);
  backend_->start(*this);
}

Machine::~Machine() {
  backend_->stop();
  currentMachine = previous_;
}

Machine& Machine::current() {
  if (!currentMachine) throw std::logic_error("no virtual PC is running");
  return *currentMachine;
}

std::optional<std::string> Machine::environment(const std::string& name) const {
  auto it = config_.environment.find(name);
  if (it == config_.environment.end()) return std::nullopt;
  return it->second;
}

void Machine::initialiseBiosData() {
  using namespace layout;
  // Equipment: coprocessor, initial video mode 80 x 25 colour.
  memory_.write16(kBiosDataSegment, kEquipmentWord, 0x0022);
  memory_.write16(kBiosDataSegment, kMemorySizeWord, 640);
  memory_.write8(kBiosDataSegment, kVideoModeByte, 3);
  memory_.write16(kBiosDataSegment, kColumnsWord, 80);
  memory_.write16(kBiosDataSegment, kCrtBasePortWord, 0x3D4);
  for (int cell = 0; cell < 80 * 25; ++cell) {
    memory_.write16(kColourTextSegment, static_cast<uint16_t>(cell * 2), 0x0720);
    memory_.write16(kMonoTextSegment, static_cast<uint16_t>(cell * 2), 0x0720);
  }
  for (int drive = 0; drive < 26; ++drive)
    if (const Drive* d = dos_.drives.find(drive))
      memory_.write8(kDosTablesSegment, static_cast<uint16_t>(drive), d->mediaByte);
}

void Machine::initialiseProgram(const std::string& commandTail) {
  using namespace layout;
  // Command tail at PSP:80h: count, characters, carriage return.
  memory_.write8(kPspSegment, 0x80, static_cast<uint8_t>(commandTail.size()));
  memory_.writeBytes(kPspSegment, 0x81, commandTail);
  memory_.write8(kPspSegment, static_cast<uint16_t>(0x81 + commandTail.size()), 0x0D);
  memory_.write16(kPspSegment, 0x2C, kEnvironmentSegment);
  // Environment: COMSPEC (the host's when set) and PATH, then the program's name.
  std::string block;
  block += "COMSPEC=" + environment("COMSPEC").value_or("Z:\\COMMAND.COM") + '\0';
  block += std::string("PATH=Z:\\") + '\0';
  block += '\0';
  block += std::string("\x01\x00", 2);
  block += std::string("C:\\PROGRAM.EXE") + '\0';
  if (block.size() > kEnvironmentSize) block.resize(kEnvironmentSize);
  memory_.writeBytes(kEnvironmentSegment, 0, block);
}

void Machine::interrupt(uint8_t number, Registers& regs) {
  if (number == 0x21) noteActivity();
  interrupts_.raise(number, regs);
}

bool Machine::waitingAgain() {
  bool again = activity_ == lastWaitActivity_;
  lastWaitActivity_ = activity_;
  return again;
}

void Machine::idle() {
  backend_->flush(*this);
  backend_->idle(*this);
  backend_->pollInput(*this);
}

std::string Machine::pollKey() {
  // A program that polls between pieces of work (the archiving run polls once
  // per row of its table, 255 at most) is not waiting; one that waits polls
  // in a loop, so on the host's clock a poll sleeps only once that many have
  // found nothing in a row. On the virtual clock, where time moves only while
  // the program sleeps, every quiet poll after the first does.
  constexpr uint32_t kQuietPollsBeforeSleeping = 256;
  backend_->pollInput(*this);
  if (keyboard_.empty()) {
    bool again = waitingAgain();
    quietPolls_ = again ? quietPolls_ + 1 : 0;
    if (again && (clock_.mode() == Clock::Mode::Virtual || quietPolls_ >= kQuietPollsBeforeSleeping))
      idle();
    else
      backend_->flush(*this);
  } else {
    lastWaitActivity_ = ~0ull;
    quietPolls_ = 0;
  }
  return keyboard_.take();
}

float Machine::timer() {
  uint32_t ticks = clock_.ticks();
  if (waitingAgain() && ticks == lastTimerTicks_) {
    idle();
    ticks = clock_.ticks();
  }
  lastTimerTicks_ = ticks;
  memory_.write32(layout::kBiosDataSegment, layout::kTickCounterDword, ticks);
  return static_cast<float>(ticks * Clock::kSecondsPerTick);
}

void Machine::sound(int frequency, double ticks) {
  backend_->flush(*this);
  backend_->tone(*this, frequency, ticks);
  if (!(ticks > 0)) return;
  // A tone lasts at most 65535 ticks (an hour), as the speaker's counter allows.
  ticks = std::min(ticks, 65535.0);
  if (clock_.mode() == Clock::Mode::Virtual) {
    clock_.advance(static_cast<uint32_t>(std::lround(ticks)));
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(ticks * Clock::kSecondsPerTick));
  }
}

uint8_t Machine::inPort(uint16_t port) {
  uint16_t crtBase = memory_.read16(layout::kBiosDataSegment, layout::kCrtBasePortWord);
  if (port == crtBase + 6) {
    ++statusPortReads_;
    // Status register: retrace bits (0 and 3) change on every read, so a wait
    // for the start of a retrace ends within two reads.
    crtStatus_ ^= 0x09;
    return crtStatus_;
  }
  return 0xFF;
}

}  // namespace pc
