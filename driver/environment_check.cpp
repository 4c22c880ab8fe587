/*
 * Checks environment settings by the beginning of their names and explains those that will have no
 * effect. unusedSettings goes through the map in order and judges a setting by the first prefix
 * that fits; a name with none of the prefixes passes in silence. A label is judged by the same
 * test as the drive mapping it depends on, so the two verdicts agree.
 */
#include "environment_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view kDrive = "DOS_DRIVE_";
constexpr std::string_view kLabel = "DOS_LABEL_";
constexpr std::string_view kPrinter = "DOS_LPT";
constexpr std::string_view kOwn = "LX_ORB_";

// The letter a mapping may take: one capital, A to Y.
bool isDriveLetter(std::string_view suffix) { return suffix.size() == 1 && suffix[0] >= 'A' && suffix[0] <= 'Y'; }

// Why the directory of a mapping cannot be a drive, or nothing when it can.
std::string directoryProblem(const std::string& directory) {
  // Opening it tests in one step that the path exists, is a directory and may be read; O_DIRECTORY
  // makes a plain file fail.
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  return std::strerror(errno);
}

// Why a drive mapping is not used, or nothing when it is.
std::string driveMappingProblem(std::string_view letter, const std::string& directory) {
  // C gets its own answer before the letter test, which would accept it.
  if (letter == "C") return "drive C: is always the directory lx_orb is started in";
  if (letter == "Z") return "drive Z: holds the built-in programs";
  if (!isDriveLetter(letter)) return "a drive is named by one capital letter from A to Y (DOS_DRIVE_D)";
  // Asked before the directory is opened, as that message would begin with an empty path.
  if (directory.empty()) return "it is empty";
  if (std::string why = directoryProblem(directory); !why.empty())
    return directory + ": " + why + "; there is no drive " + std::string(letter) + ":";
  return {};
}

}  // namespace

std::vector<std::string> unusedSettings(const std::map<std::string, std::string>& environment) {
  auto mapsDrive = [&](std::string_view letter) {
    // Drive C needs no mapping, so DOS_LABEL_C is accepted although DOS_DRIVE_C itself is
    // reported.
    if (letter == "C") return true;
    auto it = environment.find(std::string(kDrive) + std::string(letter));
    return it != environment.end() && driveMappingProblem(letter, it->second).empty();
  };
  std::vector<std::string> lines;
  for (const auto& [name, value] : environment) {
    std::string_view key = name;
    std::string why;
    if (key.starts_with(kDrive)) {
      why = driveMappingProblem(key.substr(kDrive.size()), value);
    } else if (key.starts_with(kLabel)) {
      std::string_view letter = key.substr(kLabel.size());
      if (!isDriveLetter(letter) || !mapsDrive(letter)) why = "there is no drive " + std::string(letter) + ": to label";
    } else if (key.starts_with(kPrinter)) {
      std::string_view port = key.substr(kPrinter.size());
      // The whole rest of the name is compared, so DOS_LPT10 is reported and not taken for port 1.
      if (port != "1" && port != "2" && port != "3") why = "the printer ports are DOS_LPT1, DOS_LPT2 and DOS_LPT3";
    } else if (key.starts_with(kOwn) && key != "LX_ORB_THREADS") {
      why = "lx_orb knows LX_ORB_THREADS alone";
    }
    if (!why.empty()) lines.push_back(name + " is not used: " + why);
  }
  return lines;
}
