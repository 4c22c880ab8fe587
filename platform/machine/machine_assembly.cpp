// Putting the virtual PC together: its parts built, the BIOS data and the
// program's memory laid out, the services and built-in programs installed,
// the backend started.
#include "platform/machine/machine_assembly.h"

#include <stdexcept>

#include "platform/backends/headless_backend.h"
#include "platform/bios/bios_services.h"
#include "platform/dos/dos_services.h"
#include "platform/programs/builtin_programs.h"

extern char** environ;

namespace pc {

namespace {

// Drive C: is opened from the process's own current directory, which needs no
// path (a path may be too long for the host to give).
std::filesystem::path startDirectoryOf(const MachineConfig& config) {
  return config.startDirectory.empty() ? std::filesystem::path(".") : config.startDirectory;
}

std::unique_ptr<Backend> backendOf(MachineConfig& config) {
  return config.backend ? std::move(config.backend) : std::make_unique<HeadlessBackend>();
}

const std::string& checkedTail(const std::string& commandTail) {
  if (commandTail.size() > kMaxCommandTail)
    throw std::length_error("the command line is longer than the 126 characters DOS can pass");
  return commandTail;
}

void initialiseBiosData(Machine& machine) {
  using namespace layout;
  Memory& memory = machine.memory();
  // Equipment: coprocessor, initial video mode 80 x 25 colour.
  memory.write16(kBiosDataSegment, kEquipmentWord, 0x0022);
  memory.write16(kBiosDataSegment, kMemorySizeWord, 640);
  memory.write8(kBiosDataSegment, kVideoModeByte, 3);
  memory.write16(kBiosDataSegment, kColumnsWord, 80);
  memory.write16(kBiosDataSegment, kCrtBasePortWord, 0x3D4);
  for (int cell = 0; cell < 80 * 25; ++cell) {
    memory.write16(kColourTextSegment, static_cast<uint16_t>(cell * 2), 0x0720);
    memory.write16(kMonoTextSegment, static_cast<uint16_t>(cell * 2), 0x0720);
  }
  for (int drive = 0; drive < 26; ++drive)
    if (const Drive* d = machine.dos().drives.find(drive))
      memory.write8(kDosTablesSegment, static_cast<uint16_t>(drive), d->mediaByte);
}

void initialiseProgram(Machine& machine, const std::string& commandTail) {
  using namespace layout;
  Memory& memory = machine.memory();
  // Command tail at PSP:80h: count, characters, carriage return.
  memory.write8(kPspSegment, 0x80, static_cast<uint8_t>(commandTail.size()));
  memory.writeBytes(kPspSegment, 0x81, commandTail);
  memory.write8(kPspSegment, static_cast<uint16_t>(0x81 + commandTail.size()), 0x0D);
  memory.write16(kPspSegment, 0x2C, kEnvironmentSegment);
  // Environment: COMSPEC (the host's when set) and PATH, then the program's name.
  std::string block;
  block += "COMSPEC=" + machine.environment("COMSPEC").value_or("Z:\\COMMAND.COM") + '\0';
  block += std::string("PATH=Z:\\") + '\0';
  block += '\0';
  block += std::string("\x01\x00", 2);
  block += std::string("C:\\PROGRAM.EXE") + '\0';
  if (block.size() > kEnvironmentSize) block.resize(kEnvironmentSize);
  memory.writeBytes(kEnvironmentSegment, 0, block);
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

AssembledMachine::AssembledMachine(MachineConfig config)
    : Machine(backendOf(config), std::move(config.environment), startDirectoryOf(config), config.deflateAhead) {
  setKeyPollsBetweenWork(config.keyPollsBetweenWork);
  if (config.hostProblem)
    for (const HostProblem& problem : dos().drives.openingProblems()) config.hostProblem(problem);
  dos().fileSystem.tellProblemsTo(std::move(config.hostProblem));
  initialiseBiosData(*this);
  initialiseProgram(*this, checkedTail(config.commandTail));
  installDosCoreServices(*this);
  installDosFileServices(*this);
  installDosDiskServices(*this);
  installDosExecServices(*this);
  installVideoBios(*this);
  installMachineBios(*this);
  installMouseServices(*this);
  installBuiltInPrograms(*this);
  start();
}

}  // namespace pc
