#include "platform/dosfs/dos_path.h"

#include "platform/common/ascii_case.h"
#include "platform/dosfs/dos_names.h"
#include "platform/common/dos_error.h"

namespace pc {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> splitComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// A component that is neither "." nor "..": a DOS name, a trailing dot
// meaning "no extension" ("README." is README).
bool normaliseName(std::string_view raw, bool pattern, std::string& out) {
  out = asciiUpper(raw);
  if (out.size() > 1 && out.back() == '.' && out[out.size() - 2] != '.') out.pop_back();
  if (pattern) return dos_names::patternTemplate(out).has_value();
  return dos_names::isValidName(out);
}

}  // namespace

std::string DosPath::belowRoot() const {
  std::string out;
  for (const auto& component : components) {
    if (!out.empty()) out += '\\';
    out += component;
  }
  return out;
}

std::string DosPath::text() const { return std::string(1, static_cast<char>('A' + drive)) + ":\\" + belowRoot(); }

DosError parseDosPath(std::string_view text, const DriveTable& drives, int currentDrive, LastComponent kind,
                      DosPath& out) {
  out = DosPath();
  if (text.empty() || text.size() >= kMaxPathArgument) return DosError::PathNotFound;
  int drive = currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = asciiUpper(text[0]);
    if (letter < 'A' || letter > 'Z') return DosError::InvalidDrive;
    drive = letter - 'A';
    text.remove_prefix(2);
  }
  const Drive* found = drives.find(drive);
  if (!found) return DosError::InvalidDrive;
  out.drive = drive;

  std::vector<std::string> components;
  if (text.empty() || !isSeparator(text.front())) {
    for (std::string_view part : splitComponents(found->currentDirectory))
      if (!part.empty()) components.emplace_back(part);
  } else {
    text.remove_prefix(1);
  }
  if (!text.empty() && isSeparator(text.back())) {
    out.trailingSeparator = true;
    text.remove_suffix(1);
  }

  std::vector<std::string_view> parts = text.empty() ? std::vector<std::string_view>() : splitComponents(text);
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    DosError failure = last && !out.trailingSeparator ? DosError::FileNotFound : DosError::PathNotFound;
    std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    bool searched = last && !out.trailingSeparator && kind == LastComponent::Pattern;
    bool pattern = searched && hasWildcards(part);
    std::string name;
    bool longName = false;
    if (!normaliseName(part, pattern, name)) {
      if (!searched || !dos_names::isLongNamePattern(name)) return failure;
      longName = true;
    }
    components.push_back(std::move(name));
    out.lastIsPattern = pattern;
    out.lastIsLongName = longName;
  }
  out.components = std::move(components);
  // A long-name pattern is the host's: only the directory before it is held to DOS's length.
  const size_t dosLength = out.text().size() - (out.lastIsLongName ? out.components.back().size() : 0);
  if (dosLength + 1 > kMaxFullPath) return DosError::PathNotFound;
  return DosError::None;
}

}  // namespace pc
