#pragma once
// What the two kinds of directory search (4Eh and the long-name 714Eh) share:
// the directory and pattern a search names, found and opened, and which
// entries a search admits by their attributes.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/common/dos_error.h"
#include "platform/dosfs/dos_filesystem.h"
#include "platform/dosfs/dos_names.h"
#include "platform/host/shared_fd.h"

namespace pc {

// Hidden, system and directory entries are found only when the search asks
// for them.
bool searchAdmits(uint8_t entryAttributes, uint8_t searchAttributes);

struct SearchStart {
  DosPath path;
  std::optional<dos_names::SearchPattern> pattern;  // the last component's
  const Drive* drive = nullptr;
  bool atRoot = false;  // the root has no "." and ".." and may hold the label
  SharedFd directory;   // the directory searched, open; none on a drive of built-in programs
};

// Parses `spec` and opens the directory it names: 0, or 2 (no pattern),
// 3 (no such directory) or 5 (a directory the host does not let us open).
DosError startSearch(DosFileSystem& fs, const std::string& spec, SearchStart& start);

}  // namespace pc
