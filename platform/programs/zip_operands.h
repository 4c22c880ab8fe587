#pragma once
// PKZIP's operands: the words of its command tail, the parts of a DOS path,
// and the host files that the file operands name (a name, or a pattern with
// wild cards).
#include <string>
#include <vector>

#include "platform/host/shared_fd.h"

namespace pc {

class DosFileSystem;

// The words of a command tail, split at blanks and tabs.
std::vector<std::string> tailWords(const std::string& tail);

bool hasWildcards(const std::string& name);

// The parts of a full DOS path such as C:\DOCS\REPORT.TXT: "C:\DOCS\",
// "REPORT.TXT"; of a DOS name: "REPORT", "TXT".
std::string directoryOf(const std::string& dosPath);
std::string nameOf(const std::string& dosPath);
std::string stemOf(const std::string& dosName);
std::string extensionOf(const std::string& dosName);

// A zipfile name without an extension gets ".ZIP".
std::string withArchiveExtension(const std::string& name);

// A file to add: where it is on the host and how the user named it.
struct FileToAdd {
  std::string dosPath;
  SharedFd directory;
  std::string hostName;
  bool fromPattern = false;
};

// A file operand that named nothing.
struct MissingOperand {
  std::string operand;
  bool pattern = false;  // a pattern that matched no file, else a name not found
};

struct FileOperands {
  std::vector<FileToAdd> files;  // in the order named, a pattern's matches in DOS order
  std::vector<MissingOperand> missing;
};

// The host files the operands name. A pattern takes the regular files it
// matches; names that begin with a dot are hidden from DOS and left out.
FileOperands filesNamed(DosFileSystem& files, const std::vector<std::string>& operands);

}  // namespace pc
