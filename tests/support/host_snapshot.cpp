#include "host_snapshot.h"

#include <sys/stat.h>

#include "temp_dir.h"

namespace testing_support {

HostSnapshot snapshot(const std::filesystem::path& root) {
  HostSnapshot out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) != 0) continue;
    HostEntry entry;
    entry.mode = status.st_mode & 07777;
    if (S_ISREG(status.st_mode)) {
      entry.type = 'f';
      entry.content = TempDir::read(it->path());
    } else if (S_ISDIR(status.st_mode)) {
      entry.type = 'd';
    } else if (S_ISLNK(status.st_mode)) {
      entry.type = 'l';
      entry.content = std::filesystem::read_symlink(it->path(), ec).string();
    } else if (S_ISFIFO(status.st_mode)) {
      entry.type = 'p';
    }
    out[std::filesystem::relative(it->path(), root).string()] = entry;
  }
  return out;
}

std::string differences(const HostSnapshot& before, const HostSnapshot& after) {
  std::string out;
  for (const auto& [path, entry] : before) {
    auto now = after.find(path);
    if (now == after.end())
      out += "- " + path + "\n";
    else if (!(now->second == entry))
      out += "~ " + path + "\n";
  }
  for (const auto& [path, entry] : after)
    if (!before.count(path)) out += "+ " + path + "\n";
  return out;
}

}  // namespace testing_support
