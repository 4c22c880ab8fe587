// The virtual PC as a program of the toolkit starts it: the configuration
// turned into the machine's, the display into its backend, and the headless
// display's keys and screen within reach.
#include "platform/machine/virtual_pc.h"

#include <utility>

#include "platform/backends/headless_backend.h"
#include "platform/backends/screen_backend.h"
#include "platform/backends/stream_backend.h"
#include "platform/common/cp437.h"
#include "platform/guest/pc.h"
#include "platform/host/terminal.h"
#include "platform/machine/machine_assembly.h"

namespace lxorb {

// The headless pointer owns nothing: the backend goes into the machine with its configuration. It
// stays null on the other two displays, and that null is what turns the typing methods into no-ops
// there.
struct VirtualPc::Parts {
  pc::HeadlessBackend* headless = nullptr;  // the machine's backend on the headless display
  std::unique_ptr<pc::AssembledMachine> machine;
};

namespace {

// Sets the reference only when it makes a headless backend. The plain pointer stays good after the
// return, since moving the unique_ptr does not move the object.
std::unique_ptr<pc::Backend> backendFor(const PcConfig& config, pc::HeadlessBackend*& headless) {
  switch (config.display) {
    case Display::FullScreen: return std::make_unique<pc::ScreenBackend>(config.outputDescriptor);
    case Display::Stream: return std::make_unique<pc::StreamBackend>(config.outputDescriptor, config.errorDescriptor);
    case Display::Headless: break;
  }
  auto backend = std::make_unique<pc::HeadlessBackend>();
  headless = backend.get();
  return backend;
}

}  // namespace

std::map<std::string, std::string> hostEnvironment() { return pc::hostEnvironment(); }

bool terminalOnStandardInput() { return pc::terminal::isInteractive(); }

std::string toUtf8(const std::string& cp437) { return pc::cp437::toUtf8(cp437); }

std::string fromUtf8(const std::string& utf8, char missing) { return pc::cp437::fromUtf8(utf8, missing); }

std::string pollKey() { return pc::pollKey(); }

std::string waitKey() { return pc::waitKey(); }

// The command tail is built before the backend, so an exception over the arguments leaves before
// any display backend is made.
VirtualPc::VirtualPc(PcConfig config) : parts_(std::make_unique<Parts>()) {
  pc::MachineConfig machine;
  machine.startDirectory = config.startDirectory;
  machine.environment = std::move(config.environment);
  machine.commandTail = pc::commandTailFor(config.arguments);
  machine.backend = backendFor(config, parts_->headless);
  // An empty function must not be wrapped: the lambda would count as set and throw
  // std::bad_function_call at the first problem told.
  if (config.hostProblem)
    machine.hostProblem = [tell = std::move(config.hostProblem)](const pc::HostProblem& problem) {
      tell(problem.text());
    };
  parts_->machine = std::make_unique<pc::AssembledMachine>(std::move(machine));
}

// Defined here because unique_ptr can delete Parts only where that type is complete.
VirtualPc::~VirtualPc() = default;

void VirtualPc::type(const std::string& characters) {
  if (parts_->headless) parts_->headless->type(characters);
}

// Only the low eight bits count: 'y' becomes the pair 121, 0.
void VirtualPc::press(int16_t code) {
  if (parts_->headless) parts_->headless->type(pc::Key{static_cast<uint8_t>(code), 0});
}

// Character code 0 marks the key as extended, so scan code 80 becomes the pair 0, 80.
void VirtualPc::pressExtended(int16_t scanCode) {
  if (parts_->headless) parts_->headless->type(pc::Key{0, static_cast<uint8_t>(scanCode)});
}

std::string VirtualPc::screenText() const {
  std::string out;
  // The line feed is added after the conversion, which would turn code 10 into a glyph.
  for (int16_t row = 1; row <= pc::Console::kRows; ++row) out += toUtf8(screenRow(row)) + "\n";
  return out;
}

std::string VirtualPc::screenRow(int16_t row) const {
  std::string out;
  for (int column = 1; column <= pc::Console::kColumns; ++column)
    out += static_cast<char>(parts_->machine->console().characterAt(row, column));
  return out;
}

int16_t VirtualPc::attributeAt(int16_t row, int16_t column) const {
  return parts_->machine->console().attributeAt(row, column);
}

}  // namespace lxorb
