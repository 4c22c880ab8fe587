#pragma once
// ZIP archives read back by readers that no one here wrote: Python's zipfile,
// Info-ZIP's unzip, 7-Zip and libarchive, run as child processes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct CommandResult {
  std::string output;  // standard output and standard error
  int exitCode = -1;   // -1 when the command did not exit normally
};

// Runs a shell command with no standard input.
CommandResult runShell(const std::string& command);
std::string shellQuote(const std::string& text);

struct ZipEntry {
  std::string name;  // as Python decodes it (UTF-8 when the flag is set, else code page 437)
  int method = -1;   // 0 stored, 8 deflated
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  std::array<int, 6> dateTime{};  // year, month, day, hour, minute, second (local time, 2 s steps)
  int flags = 0;                  // general purpose bits; 0x800 the UTF-8 flag
  std::string extra;              // the central directory's extra fields, raw
  std::string content;
};

// The entries as Python's zipfile reads them, after its own CRC check of every
// entry. Empty with `error` set when Python refuses the archive.
std::vector<ZipEntry> readWithPython(const std::filesystem::path& archive, std::string* error = nullptr);

// `unzip -t`: true when every entry tests fine.
bool unzipTests(const std::filesystem::path& archive, std::string* output = nullptr);

// Every common reader tests the archive: unzip -t, Python's zipfile (its CRC
// check of every entry), 7-Zip's 7zz t and libarchive's bsdtar -tf. Empty
// when all of them take it, else what each that refuses it says. 7-Zip opens
// no archive behind a stub of gigabytes (not even one zip -A fixed):
// `withSevenZip` false leaves it out.
std::string readersRefusing(const std::filesystem::path& archive, bool withSevenZip = true);

// The extra field blocks of a raw extra field text, by header id.
std::vector<std::pair<uint16_t, std::string>> extraFields(const std::string& extra);

// The modification time of an entry's extended timestamp field (0x5455), if
// it has one that holds it.
std::optional<uint32_t> extendedTimestamp(const ZipEntry& entry);

}  // namespace testing_support
