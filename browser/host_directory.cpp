/*
 * Resolves a DOS directory against the current one into a list of names, then walks them down from
 * C:, looking up each in turn and appending its long name to the host root. That root is shared
 * state: until setHostDirectoryOfC has stored one, every answer is empty. A name that is not found
 * as exactly one directory empties the whole answer.
 */
#include "host_directory.h"

#include <vector>

#include "biosutil.h"
#include "directory_entries.h"
#include "platform/common/cp437.h"

namespace browser {

namespace {

Text& hostRootOfC() {
  static Text root;
  return root;
}

// The names between the separators, "." and ".." applied (stopping at the root).
void addComponents(const Text& path, std::vector<Text>& components) {
  Text name;
  auto take = [&] {
    if (name == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!name.empty() && name != ".") {
      components.push_back(name);
    }
    name.clear();
  };
  for (char c : path) {
    if (c == '\\' || c == '/')
      take();
    else
      name += c;
  }
  // The last name may have no separator after it.
  take();
}

}  // namespace

void setHostDirectoryOfC(const std::string& utf8Path) { hostRootOfC() = pc::cp437::fromUtf8(utf8Path, kNoGlyph); }

Text hostDirectoryOf(const Text& dosDirectory) {
  if (hostRootOfC().empty()) return "";
  Text current;  // "C:\DOCS"
  GetCurrentDirectory(current);
  Text path = dosDirectory;
  char drive = current.empty() ? 'C' : current[0];
  if (path.size() >= 2 && path[1] == ':') {
    drive = static_cast<char>(text::upper(path.substr(0, 1))[0]);
    path = path.substr(2);
  }
  if (drive != 'C') return "";
  std::vector<Text> components;
  const bool fromRoot = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // A relative path starts at the current directory, less its leading "C:\": "SUB/" in "C:\DOCS"
  // gives DOCS, SUB.
  if (!fromRoot && current.size() > 3 && current[0] == 'C') addComponents(current.substr(3), components);
  addComponents(path, components);

  Text host = hostRootOfC();
  Text dosPath = "C:";
  for (const Text& component : components) {
    dosPath += "\\" + component;
    DirectoryEntries found = readDirectoryEntries(dosPath, false);
    if (found.entries.size() != 1 || !found.entries.front().isDirectory()) return "";
    if (host.empty() || host.back() != '/') host += '/';
    host += found.entries.front().markedLongName();
  }
  return host;
}

}  // namespace browser
