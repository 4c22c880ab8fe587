#include "archive_writing.h"

#include <system_error>

#include "platform/host/temporary_names.h"

namespace testing_support {

bool writesAnArchiveIn(pid_t program, const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(directory, error);
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(program) + "/fd", error)) {
    fs::path target = fs::read_symlink(entry.path(), error);
    if (error || target.parent_path() != canonical) continue;
    // A file without a name shows as "#INODE (deleted)".
    const std::string name = target.filename().string();
    if (name.rfind("#", 0) == 0 || pc::isTemporaryName(name)) return true;
  }
  return false;
}

}  // namespace testing_support
