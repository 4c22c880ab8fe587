// COMMAND.COM: runs one command line (/C) and ends. The program is looked for
// the way DOS looks for it: with a drive or directory only there, else in the
// current directory and then in each directory of PATH; a name without an
// extension tries .COM, then .EXE. A directory is read once per command.
#include <string>
#include <vector>

#include "platform/programs/builtin_programs.h"
#include "platform/dos/dos_exec.h"
#include "platform/board/machine.h"
#include "platform/common/ascii_case.h"
#include "platform/common/registers.h"

namespace pc {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Every message of the command processor tells of a failure: standard error.
void say(Machine& machine, const std::string& line) { machine.console().print(line, true, ConsoleStream::Error); }

// Where to look for a command word: the directories in order (as DOS paths
// ending in a separator, empty for the current directory) and the names to
// try in each.
struct Search {
  std::vector<std::string> directories;
  std::vector<std::string> names;
};

Search searchFor(Machine& machine, const std::string& word) {
  size_t nameStart = word.find_last_of(":\\/");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::string name = word.substr(nameStart);
  Search search;
  size_t dot = name.find('.');
  if (dot == std::string::npos) {
    search.names = {name + ".COM", name + ".EXE"};
  } else {
    std::string extension = name.substr(dot + 1);
    if (extension != "COM" && extension != "EXE") return search;
    search.names = {name};
  }

  search.directories = {word.substr(0, nameStart)};
  std::string path;
  if (nameStart == 0 && environmentValue(machine.memory(), machine.dos().environmentSegment, "PATH", path)) {
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string directory = path.substr(start, end - start);
      if (!directory.empty()) {
        if (directory.back() != '\\' && directory.back() != '/' && directory.back() != ':') directory += '\\';
        search.directories.push_back(directory);
      }
      start = end + 1;
    }
  }
  return search;
}

// The names of `names` that a directory holds, in order. A host directory is
// read once for all of them, as a search with a wild card would; the built-in
// drive answers each name from its table.
std::vector<std::string> presentIn(Machine& machine, const std::string& directory,
                                   const std::vector<std::string>& names) {
  DosFileSystem& files = machine.dos().fileSystem;
  DosPath path;
  if (files.parse(directory + "*.*", LastComponent::Pattern, path) != DosError::None) return {};
  Drive* drive = files.drive(path);
  if (!drive) return {};
  if (drive->builtIn) return names;
  SharedFd opened;
  if (files.openDirectory(path, path.components.size() - 1, opened) != DosError::None) return {};
  std::vector<std::string> out;
  const DosNameTable& table = files.readDirectory(opened.get()).names;
  for (const std::string& name : names)
    if (table.hostName(name)) out.push_back(name);
  return out;
}

// Runs one command line; the exit code of its program, 1 when none ran.
uint8_t runLine(Machine& machine, const std::string& line) {
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !isBlank(line[end])) ++end;
  if (start == end) return 0;
  std::string word = asciiUpper(line.substr(start, end - start));
  std::string tail = line.substr(end);

  Search search = searchFor(machine, word);
  for (const std::string& directory : search.directories) {
    for (const std::string& name : presentIn(machine, directory, search.names)) {
      std::string candidate = directory + name;
      DosError error = executeProgram(machine, candidate, tail, 0);
      if (error == DosError::None) return static_cast<uint8_t>(machine.dos().lastExitCode & 0xFF);
      if (error == DosError::FileNotFound || error == DosError::PathNotFound || error == DosError::InvalidDrive)
        continue;
      if (error == DosError::NotEnoughMemory)
        say(machine, "Not enough memory to run " + candidate);
      else if (error == DosError::BadFormat)
        say(machine, "Cannot run " + candidate + ": not a DOS program");
      else
        say(machine, "Cannot run " + candidate + ": access denied");
      return 1;
    }
  }
  say(machine, "Bad command or file name");
  return 1;
}

}  // namespace

uint8_t runCommandProcessor(Machine& machine, const std::string& tail) {
  size_t at = 0;
  while (at < tail.size() && isBlank(tail[at])) ++at;
  if (tail.compare(at, 2, "/C") != 0 && tail.compare(at, 2, "/c") != 0) {
    say(machine, "COMMAND runs one command line: COMMAND /C command");
    return 1;
  }
  return runLine(machine, tail.substr(at + 2));
}

}  // namespace pc
