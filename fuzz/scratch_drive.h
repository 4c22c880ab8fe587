#pragma once
// A host directory for the fuzz targets that need a drive: made once per
// process (in memory, /dev/shm, where there is one, so a flush costs nothing),
// removed with everything in it when the process ends, and a virtual PC with
// drive C: on it. A process that a finding ended leaves its directory behind;
// the next one removes it.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backends/headless_backend.h"
#include "platform/board/machine.h"

namespace fuzzing {

class ScratchDrive {
 public:
  ScratchDrive() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    removeLeftOvers(base);
    std::string pattern = (base / (kPrefix + std::to_string(::getpid()) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  ~ScratchDrive() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }

  void write(std::string_view relative, std::string_view content) const {
    std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) std::abort();
  }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A machine with drive C: here and the headless backend.
  std::unique_ptr<pc::Machine> startMachine(pc::HeadlessBackend** backend = nullptr,
                                            std::map<std::string, std::string> environment = {}) const {
    pc::MachineConfig config;
    config.startDirectory = root_;
    config.environment = std::move(environment);
    auto headless = std::make_unique<pc::HeadlessBackend>();
    if (backend) *backend = headless.get();
    config.backend = std::move(headless);
    return std::make_unique<pc::Machine>(std::move(config));
  }

 private:
  static constexpr const char* kPrefix = "lx_orb_fuzz_";

  // The directories of processes that are no longer there.
  static void removeLeftOvers(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename();
      if (name.rfind(kPrefix, 0) != 0) continue;
      const long pid = std::atol(name.c_str() + std::string_view(kPrefix).size());
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
  }

  std::filesystem::path root_;
};

}  // namespace fuzzing
