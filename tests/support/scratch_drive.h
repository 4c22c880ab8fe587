#pragma once
// A host directory for the fuzz targets that need a drive: made once per
// process (in memory, /dev/shm, where there is one, so a flush costs nothing),
// removed with everything in it when the process ends, and a virtual PC with
// drive C: on it. A process that a finding ended leaves its directory behind;
// the next one removes it.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backends/headless_backend.h"
#include "platform/machine/machine_assembly.h"
#include "temp_dir.h"

namespace testing_support {

class ScratchDrive {
 public:
  ScratchDrive();

  const std::filesystem::path& root() const { return directory_.path(); }
  std::filesystem::path operator/(std::string_view relative) const { return directory_ / relative; }
  void write(std::string_view relative, std::string_view content) const { directory_.write(relative, content); }
  static std::string read(const std::filesystem::path& file) { return TempDir::read(file); }

  // A machine with drive C: here and the headless backend.
  std::unique_ptr<pc::Machine> startMachine(pc::HeadlessBackend** backend = nullptr,
                                            std::map<std::string, std::string> environment = {}) const;

 private:
  TempDir directory_;
};

}  // namespace testing_support
