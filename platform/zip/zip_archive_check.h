#pragma once
// Checks of an archive's structure on the host, beside libzip's own: what a
// finished archive must pass before it takes the place of anything, and what
// tells a damaged archive from a file that never was one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pc::zip {

// The archive open at `fd` (read from its start with pread; the position is
// not used) reopened by libzip with its consistency check, then every size and
// offset of its central directory and local headers that reads 0xFFFFFFFF
// checked for the ZIP64 field that must carry its value: readers take
// 0xFFFFFFFF as "see the ZIP64 field" and refuse the entry without one. The
// problem found, or nothing when the archive is sound.
std::optional<std::string> finishedArchiveProblem(int fd);
// The same for an archive held in memory (one still to be written out).
std::optional<std::string> finishedArchiveProblem(const char* data, size_t size);

// True when the file's last 65,557 bytes hold an end of central directory
// record: a file that libzip calls no archive is then a damaged one.
bool hasEndOfCentralDirectory(int fd);

}  // namespace pc::zip
