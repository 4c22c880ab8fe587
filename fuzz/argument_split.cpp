// The driver's split of its argument into drive, directory and pattern: any
// argument either splits into parts that make the search spec, or ends in the
// error stop for an invalid argument.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "biosutil.h"
#include "platform/common/error_stop.h"
#include "platform/machine/machine_assembly.h"
#include "target.h"

using namespace lxorb;

namespace {
pc::Machine& machine() {
  static std::unique_ptr<pc::Machine> instance = [] {
    pc::MachineConfig config;
    config.startDirectory = "/";
    config.environment = {{"DOS_DRIVE_A", "/"}};
    return std::make_unique<pc::AssembledMachine>(std::move(config));
  }();
  return *instance;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 126) return 0;  // DOS holds no longer tail
  machine();
  Text argument = text::upper(Text(reinterpret_cast<const char*>(data), size));
  try {
    Target target = splitArgument(argument, "C:", "\\WORK");
    if (target.searchSpec != target.drivePart + target.dirPart + target.specPart) std::abort();
    if (target.drivePart.size() != 2 || target.drivePart[1] != ':') std::abort();
    if (target.dirPart.empty() || target.dirPart.front() != '\\' || target.dirPart.back() != '\\') std::abort();
  } catch (const lxorb::ErrorStop& stop) {
    if (stop.kind() != lxorb::StopKind::InvalidArgument) std::abort();
  }
  return 0;
}
