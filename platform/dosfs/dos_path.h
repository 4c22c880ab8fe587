#pragma once
// DOS paths as strings: the drive, the current directory filled in, "." and
// ".." applied (stopping at the root), every component checked against the
// DOS name rules and put in capitals. No host is consulted.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs/drives.h"
#include "platform/common/dos_error.h"

namespace pc {

// The longest full path DOS handles, "C:\" and the terminating 0 included, and
// the longest directory path below the root (the buffer of 21h 47h).
constexpr size_t kMaxFullPath = 80;
constexpr size_t kMaxDirectoryPath = 63;
// The longest name a caller may hand over, terminating 0 included.
constexpr size_t kMaxPathArgument = 128;

struct DosPath {
  int drive = 0;                        // 0 = A
  std::vector<std::string> components;  // below the root, in capitals
  bool lastIsPattern = false;           // the last component holds '*' or '?'
  bool lastIsLongName = false;          // the last component, searched for, is no DOS name but a
                                        // pattern for long host names (see dos_names::SearchPattern)
  bool trailingSeparator = false;       // the text ended in '\' or '/'

  // "C:\DOCS\REPORT.TXT"; "C:\" for the root.
  std::string text() const;
  // "DOCS\REPORT.TXT"; empty for the root.
  std::string belowRoot() const;
};

// What the last component of a path may be.
enum class LastComponent { Name, Pattern };

// Parses and normalises a DOS path. 0, or a DOS error: 15 for a drive that is
// not there, 3 for an empty text or a directory part that cannot be a DOS path
// (or a result longer than DOS allows), 2 for a last component that cannot be a DOS name
// (or a pattern, where patterns are allowed: a DOS pattern, or a pattern for
// long host names).
DosError parseDosPath(std::string_view text, const DriveTable& drives, int currentDrive, LastComponent kind,
                      DosPath& out);

}  // namespace pc
