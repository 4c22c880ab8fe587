#pragma once
// The entries of a directory as the browser lists them: every one the search
// finds (no table limit), each with its long name beside its DOS name, read
// with the long-name searches of DOS (INT 21h 714Eh, 714Fh, 71A1h) through
// CallInterruptX. DOS calls take the DOS name; the long name is for showing.
#include <cstdint>
#include <vector>

#include "biosutil.h"

namespace browser {

using namespace lxorb;

// The marker for a character without a glyph in code page 437: a small square.
inline constexpr char kNoGlyph = '\xFE';

struct DirectoryEntry {
  Text dosName;   // what DOS calls take
  Text longName;  // the host's name in code page 437; the DOS name where it is the same
  // The code page has no glyph for some characters of the host's name: the
  // long name holds "?" for them, and two such names may look alike.
  bool unshowable = false;
  int16_t attributes = 0;
  uint64_t size = 0;
  int64_t written = 0;  // the host's modification time, seconds since 1970

  bool isDirectory() const { return (attributes & 0x10) != 0; }
  bool isLabel() const { return (attributes & 0x08) != 0; }
  // The long name with the marker for each character the code page lacks.
  Text markedLongName() const;
  // The name as the browser shows it: the long name, with "/" after a
  // directory; a name the code page cannot show has the marker for each
  // character it lacks and its DOS name beside it, "■■.txt (__~1.TXT)", so
  // that no two entries look alike.
  Text fullName() const;
  // The full name when it fits in `width` columns, else the DOS name (with
  // "/" after a directory).
  Text shownName(size_t width) const;
};

struct DirectoryEntries {
  std::vector<DirectoryEntry> entries;
  Text searched;  // the file spec searched, completed as DOS saw it
};

// The six letters of an attribute byte, R H S V D A for bits 0 to 5, "_"
// for a clear bit.
Text attributeTextOf(int16_t value);

// The entries that match `fileSpec` (empty: every entry of the current
// directory), directories among them unless `filesOnly`; hidden and system
// entries too. The entry "." is left out: it is the directory listed.
DirectoryEntries readDirectoryEntries(const Text& fileSpec, bool filesOnly);

}  // namespace browser
