#pragma once
// PKZIP's exit codes, the classic ones, and the code for each way an update
// of the archive can fail.
#include <cstdint>

namespace pc {

namespace zip {
enum class Problem;
}

namespace zip_exit_code {
constexpr uint8_t kDone = 0;
constexpr uint8_t kNotAnArchive = 2;
constexpr uint8_t kDamagedArchive = 3;
constexpr uint8_t kNothingToAdd = 12;
constexpr uint8_t kDiskFull = 14;  // and any other failure to write the archive
constexpr uint8_t kBadParameters = 16;
constexpr uint8_t kCannotOpen = 18;
constexpr uint8_t kStopped = 255;  // the user pressed Esc while it waited for the archive
}  // namespace zip_exit_code

uint8_t zipExitCodeFor(zip::Problem problem);

}  // namespace pc
