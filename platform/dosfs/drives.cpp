#include "platform/dosfs/drives.h"

#include <fcntl.h>

#include "platform/common/ascii_case.h"

namespace pc {

namespace {

std::optional<Drive> openHostDrive(char letter, const std::filesystem::path& root, const DriveTable::Lookup& env,
                                   std::vector<HostProblem>& problems) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A mapping to a directory that is not there gives no drive without a
    // word; drive C: and any other failure are told.
    HostError error = HostError::fromErrno();
    if (letter == 'C' || error.isResourceFailure())
      problems.push_back(
          {std::string("drive ") + letter + ": (" + (letter == 'C' ? "the start directory" : root.string()) + ")",
           error});
    return std::nullopt;
  }
  Drive drive;
  drive.letter = letter;
  drive.hostRoot = root;
  drive.rootFd = SharedFd(UniqueFd(fd));
  drive.label = env("DOS_LABEL_" + std::string(1, letter)).value_or(std::string("DRIVE_") + letter);
  if (drive.label.size() > 11) drive.label.resize(11);
  return drive;
}

}  // namespace

DriveTable DriveTable::fromEnvironment(const std::filesystem::path& startDirectory, const Lookup& environment) {
  DriveTable table;
  for (char letter = 'A'; letter < kBuiltInLetter; ++letter) {
    std::optional<std::string> mapped = letter == 'C' ? std::optional<std::string>(startDirectory.string())
                                                      : environment("DOS_DRIVE_" + std::string(1, letter));
    if (!mapped || mapped->empty()) continue;
    table.drives_[letter - 'A'] = openHostDrive(letter, *mapped, environment, table.openingProblems_);
  }
  Drive builtIn;
  builtIn.letter = kBuiltInLetter;
  builtIn.builtIn = true;
  builtIn.label = "BUILTIN";
  table.drives_[kBuiltInLetter - 'A'] = std::move(builtIn);
  return table;
}

Drive* DriveTable::find(int number) {
  if (number < 0 || number >= 26 || !drives_[number]) return nullptr;
  return &*drives_[number];
}

const Drive* DriveTable::find(int number) const {
  if (number < 0 || number >= 26 || !drives_[number]) return nullptr;
  return &*drives_[number];
}

Drive* DriveTable::find(char letter) { return find(asciiUpper(letter) - 'A'); }

}  // namespace pc
