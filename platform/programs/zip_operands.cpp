/*
 * Turns the words of a command tail into host files, and splits DOS paths into their parts.
 * filesNamed sends each operand one of two ways: a wild card operand goes through expandPattern,
 * which lists a directory, and a plain one through the file system's locate. Both ways end in the
 * same two lists, so the caller sees files found and operands that named nothing, never an error
 * code.
 */
#include "platform/programs/zip_operands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "platform/dosfs/dos_filesystem.h"
#include "platform/dosfs/dos_names.h"

namespace pc {

namespace {

// The regular files a pattern matches, in DOS order.
std::vector<FileToAdd> expandPattern(DosFileSystem& files, const std::string& pattern) {
  std::vector<FileToAdd> out;
  DosPath path;
  // A path without components, such as a bare root, has no last component to match against. Here,
  // as in the checks below, failure gives an empty list, which filesNamed reports as a pattern
  // without matches.
  if (files.parse(pattern, LastComponent::Pattern, path) != DosError::None || path.components.empty()) return out;
  Drive* drive = files.drive(path);
  if (!drive || drive->builtIn) return out;
  SharedFd directory;
  // Opens all but the last component, which is the pattern itself.
  if (files.openDirectory(path, path.components.size() - 1, directory) != DosError::None) return out;
  std::optional<dos_names::SearchPattern> wanted = dos_names::SearchPattern::of(path.components.back());
  if (!wanted) return out;
  std::string directoryPath = directoryOf(path.text());
  for (const DosNameTable::Entry& entry : files.readDirectory(directory.get()).names.entries()) {
    if (entry.hostName.empty() || entry.hostName[0] == '.') continue;
    if (!wanted->matches(entry.templateForm, entry.hostName)) continue;
    std::string hostName(entry.hostName);
    struct stat status {};
    // Symbolic links are not followed, so a link fails the regular file test even when it points
    // to a regular file.
    if (::fstatat(directory.get(), hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    out.push_back({directoryPath + std::string(entry.dosName), directory, std::move(hostName), true});
  }
  return out;
}

}  // namespace

std::vector<std::string> tailWords(const std::string& tail) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    size_t end = at;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t') ++end;
    // Blanks at the end of the tail leave an empty span, which is no word.
    if (end > at) out.push_back(tail.substr(at, end - at));
    at = end;
  }
  return out;
}

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Without a backslash rfind gives npos, and adding 1 wraps it to 0: the directory is then empty
// and nameOf returns the whole string.
std::string directoryOf(const std::string& dosPath) { return dosPath.substr(0, dosPath.rfind('\\') + 1); }
std::string nameOf(const std::string& dosPath) { return dosPath.substr(dosPath.rfind('\\') + 1); }
std::string stemOf(const std::string& dosName) { return dosName.substr(0, dosName.find('.')); }
std::string extensionOf(const std::string& dosName) {
  size_t dot = dosName.find('.');
  return dot == std::string::npos ? std::string() : dosName.substr(dot + 1);
}

std::string withArchiveExtension(const std::string& name) {
  // Only a dot in the last component counts: "C:\MY.DIR\BACKUP" still gets ".ZIP", while "BACKUP."
  // stays as it is.
  size_t start = name.find_last_of(":\\/");
  start = start == std::string::npos ? 0 : start + 1;
  return name.find('.', start) == std::string::npos ? name + ".ZIP" : name;
}

FileOperands filesNamed(DosFileSystem& files, const std::vector<std::string>& operands) {
  FileOperands named;
  // Operands are not compared with each other, so a file named twice is listed twice.
  for (const std::string& operand : operands) {
    if (hasWildcards(operand)) {
      std::vector<FileToAdd> matched = expandPattern(files, operand);
      if (matched.empty()) named.missing.push_back({operand, true});
      for (FileToAdd& file : matched) named.files.push_back(std::move(file));
      continue;
    }
    HostLocation location;
    DosError error = files.locate(operand, location);
    // A file on the built-in drive counts as not found, just as expandPattern matches nothing
    // there.
    if (error != DosError::None || !location.exists || location.driveLetter == DriveTable::kBuiltInLetter) {
      named.missing.push_back({operand, false});
      continue;
    }
    named.files.push_back({location.dosPath, std::move(location.directory), location.hostName, false});
  }
  return named;
}

}  // namespace pc
