#pragma once
// The drive table: C: on the directory the program was started in, further
// letters mapped to host directories by DOS_DRIVE_<letter>, Z: for the
// built-in programs. A drive whose host directory cannot be opened is no drive.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_problems.h"

#include "platform/host/shared_fd.h"
#include "platform/host/unique_fd.h"

namespace pc {

struct Drive {
  char letter = 'C';
  std::filesystem::path hostRoot;  // empty for the built-in drive
  SharedFd rootFd;                 // the host directory, opened once at start
  std::string label;               // volume label, up to 11 characters
  std::string currentDirectory;    // below the root in DOS form ("DOCS\SUB"); empty at the root
  bool builtIn = false;
  uint8_t mediaByte = 0xF8;
};

class DriveTable {
 public:
  using Lookup = std::function<std::optional<std::string>(const std::string&)>;
  static constexpr char kBuiltInLetter = 'Z';

  // Reads DOS_DRIVE_A .. DOS_DRIVE_Y (host directories) and DOS_LABEL_<letter>.
  static DriveTable fromEnvironment(const std::filesystem::path& startDirectory, const Lookup& environment);

  // 0 = A; nullptr for a letter that is no drive.
  Drive* find(int number);
  const Drive* find(int number) const;
  Drive* find(char letter);
  int lastDriveNumber() const { return 25; }

  // The drives that could not be opened and why: drive C:, and a mapped
  // drive for a reason other than a directory that is not there.
  const std::vector<HostProblem>& openingProblems() const { return openingProblems_; }

 private:
  std::array<std::optional<Drive>, 26> drives_;
  std::vector<HostProblem> openingProblems_;
};

}  // namespace pc
