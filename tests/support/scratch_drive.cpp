#include "scratch_drive.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testing_support {

namespace {

constexpr std::string_view kPrefix = "lx_orb_fuzz_";

// Where the drives go, the directories of processes that are no longer there
// removed first.
std::filesystem::path scratchBase() {
  std::error_code ec;
  std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename();
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + kPrefix.size());
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove_all(entry.path(), ec);
  }
  return base;
}

}  // namespace

ScratchDrive::ScratchDrive() : directory_(scratchBase(), std::string(kPrefix) + std::to_string(::getpid()) + "_") {}

std::unique_ptr<pc::Machine> ScratchDrive::startMachine(pc::HeadlessBackend** backend,
                                                        std::map<std::string, std::string> environment) const {
  pc::MachineConfig config;
  config.startDirectory = root();
  config.environment = std::move(environment);
  auto headless = std::make_unique<pc::HeadlessBackend>();
  if (backend) *backend = headless.get();
  config.backend = std::move(headless);
  return std::make_unique<pc::AssembledMachine>(std::move(config));
}

}  // namespace testing_support
