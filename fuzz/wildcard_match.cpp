// Wild card matching, through the library's find first / find next on a
// drive whose entries have names of every shape. The input is the pattern.
// What the search finds must be exactly what a plain reading of the rules
// selects, each entry once, and the caller's DTA must be as before: every
// entry by its DOS name under the DOS rules ('?' matches one character or
// none at the end of a field, '*' the rest of its field), and an entry whose
// host name is no 8.3 name also by that name under the long-name rules ('?'
// one character, '*' any run of them, without regard to case).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "biosutil.h"
#include "fuzz_check.h"
#include "platform/common/ascii_case.h"
#include "platform/dosfs/dos_names.h"
#include "scratch_drive.h"

using namespace lxorb;

namespace {

constexpr int16_t kFilesAndDirectories = 0x16;  // hidden, system and directories too; no label

struct World {
  testing_support::ScratchDrive drive;
  std::unique_ptr<pc::Machine> machine;
  std::set<std::string> names;                   // every DOS name of the root
  std::map<std::string, std::string> hostNames;  // by DOS name

  World() {
    for (const char* name :
         {"A",          "A.B",   "AB.TXT",  "ABCDEFGH.TXT", "ABCDEFGH",      "README",         "README.TXT",
          "readme.txt", "X.Y.Z", "~1",      "$$$.$$$",      "ZIP.ZIP",       "Long Name.text", ".profile",
          "B.TX",       "B.T",   "{A}.'~'", "12345678.123", "SUB/inner.txt", "WORK.D/x"})
      drive.write(name, "x");
    machine = drive.startMachine();
    for (const auto& entry :
         machine->dos().fileSystem.readDirectory(machine->dos().drives.find('C')->rootFd.get()).names.entries()) {
      names.emplace(entry.dosName);
      hostNames.emplace(entry.dosName, entry.hostName);
    }
    FUZZ_CHECK(names.size() == 20);
  }
};

World& world() {
  static World instance;
  return instance;
}

// One field of a pattern against one field of a name.
bool fieldMatches(std::string_view pattern, std::string_view name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (pattern[i] == '?') continue;
    if (i >= name.size() || name[i] != pattern[i]) return false;
  }
  return name.size() <= pattern.size();
}

// The characters up to a '*' are what a field holds.
bool fieldValid(std::string_view field, size_t width) {
  size_t star = field.find('*');
  std::string_view held = field.substr(0, star);
  if (held.size() > width) return false;
  for (char c : held)
    if (c != '?' && !pc::dos_names::isNameCharacter(static_cast<unsigned char>(c))) return false;
  return true;
}

struct Split {
  std::string_view base, extension;
};
Split split(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Whether DOS takes the pattern (capitals, a trailing dot dropped).
bool dosPatternValid(const std::string& pattern) {
  Split p = split(pattern);
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  if (p.base.empty() || p.extension.find('.') != std::string_view::npos) return false;
  if (!fieldValid(p.base, 8) || !fieldValid(p.extension, 3)) return false;
  return wild || pc::dos_names::isValidName(pattern);
}

// Whether the pattern may match long names: not dots alone, no control characters.
bool longPatternValid(const std::string& pattern) {
  if (pattern.find_first_not_of('.') == std::string::npos) return false;
  for (char c : pattern)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// '?' one character, '*' any run, letters in any case: the table of which
// beginnings of the pattern match which beginnings of the name.
bool longNameMatches(const std::string& pattern, const std::string& name) {
  std::vector<std::vector<bool>> matched(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
  matched[0][0] = true;
  for (size_t p = 1; p <= pattern.size(); ++p)
    for (size_t n = 0; n <= name.size(); ++n) {
      const char c = pattern[p - 1];
      if (c == '*')
        matched[p][n] = matched[p - 1][n] || (n > 0 && matched[p][n - 1]);
      else if (n > 0)
        matched[p][n] = matched[p - 1][n - 1] && (c == '?' || pc::asciiUpper(c) == pc::asciiUpper(name[n - 1]));
    }
  return matched[pattern.size()][name.size()];
}

// The names the rules select, or nothing for a pattern neither rule takes.
std::set<std::string> selected(std::string pattern, const World& w) {
  pattern = pc::asciiUpper(pattern);
  if (pattern.size() > 1 && pattern.back() == '.' && pattern[pattern.size() - 2] != '.') pattern.pop_back();
  const bool dos = dosPatternValid(pattern), long_ = longPatternValid(pattern);
  Split p = split(pattern);
  std::set<std::string> out;
  for (const std::string& name : w.names) {
    Split n = split(name);
    const std::string& host = w.hostNames.at(name);
    const bool hostIs83 = pc::dos_names::isValidName(pc::asciiUpper(host));
    if ((dos && fieldMatches(p.base, n.base) && fieldMatches(p.extension, n.extension)) ||
        (long_ && !hostIs83 && longNameMatches(pattern, host)))
      out.insert(name);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200) return 0;
  World& w = world();
  std::string pattern(reinterpret_cast<const char*>(data), size);
  pattern = pattern.substr(0, pattern.find('\0'));  // DOS reads the name up to its 0
  const bool plain = pattern.find_first_of("\\/:") == std::string::npos && pattern.size() < 60;
  const Text spec = plain ? "C:\\" + pattern : pattern;

  pc::DosKernel& dos = w.machine->dos();
  const uint16_t dtaSegment = dos.dtaSegment, dtaOffset = dos.dtaOffset;
  std::set<std::string> found;
  Text buffer;
  int16_t done = 0;
  const int16_t attributes = kFilesAndDirectories;
  FindFirstEntry(spec, buffer, done, attributes);
  while (done == 0) {
    FUZZ_CHECK(buffer.size() == kFindBufferLength);
    std::string name = buffer.substr(30, buffer.find('\0', 30) - 30);
    FUZZ_CHECK(found.insert(name).second);
    FindNextEntry(spec, buffer, done, attributes);
    FUZZ_CHECK(dos.dtaSegment == dtaSegment && dos.dtaOffset == dtaOffset);
  }
  FUZZ_CHECK(done == 1);
  FUZZ_CHECK(dos.dtaSegment == dtaSegment && dos.dtaOffset == dtaOffset);
  if (plain) FUZZ_CHECK(found == selected(pattern, w));
  return 0;
}
