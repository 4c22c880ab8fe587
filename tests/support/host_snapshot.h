#pragma once
// What a host directory tree holds, to show that a run changed nothing it must
// not: each entry below the root with its type, permissions and content (the
// target of a link, which is never followed).
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace testing_support {

struct HostEntry {
  char type = '?';  // 'f' file, 'd' directory, 'l' link, 'p' fifo, '?' other
  unsigned mode = 0;
  std::string content;  // a file's bytes, a link's target
  bool operator==(const HostEntry&) const = default;
};

using HostSnapshot = std::map<std::string, HostEntry>;  // by path below the root

HostSnapshot snapshot(const std::filesystem::path& root);

// The entries that differ, one line each ("+ added", "- removed", "~ changed").
std::string differences(const HostSnapshot& before, const HostSnapshot& after);

}  // namespace testing_support
