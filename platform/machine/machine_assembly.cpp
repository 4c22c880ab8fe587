// Putting the virtual PC together: its parts built, the BIOS data and the
// program's memory laid out, the services and built-in programs installed,
// the backend started.
#include <stdexcept>

#include "platform/backends/headless_backend.h"
#include "platform/bios/bios_services.h"
#include "platform/board/machine.h"
#include "platform/dos/dos_services.h"
#include "platform/programs/builtin_programs.h"

namespace pc {

namespace {
// Drive C: is opened from the process's own current directory, which needs no
// path (a path may be too long for the host to give).
std::filesystem::path startDirectoryOf(const MachineConfig& config) {
  return config.startDirectory.empty() ? std::filesystem::path(".") : config.startDirectory;
}
}  // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      backend_(config_.backend ? std::move(config_.backend) : std::make_unique<HeadlessBackend>()),
      clock_(backend_->clockMode()),
      console_(memory_, *backend_),
      dos_(DriveTable::fromEnvironment(startDirectoryOf(config_),
                                       [this](const std::string& name) { return environment(name); })) {
  if (config_.commandTail.size() > kMaxCommandTail)
    throw std::length_error("the command line is longer than the 126 characters DOS can pass");
  initialiseBiosData();
  initialiseProgram(config_.commandTail);
  installDosCoreServices(*this);
  installDosFileServices(*this);
  installDosDiskServices(*this);
  installDosExecServices(*this);
  installVideoBios(*this);
  installMachineBios(*this);
  installMouseServices(*this);
  installBuiltInPrograms(*this);
  backend_->start(*this);
  // Registered only once whole: a constructor that throws leaves the machine
  // that was current before.
  previous_ = current_;
  current_ = this;
}

Machine::~Machine() {
  backend_->stop();
  if (current_ == this) current_ = previous_;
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

}  // namespace pc
