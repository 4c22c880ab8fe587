#pragma once
// The one shape of a ZIP engine failure: what kind it is (which decides the
// exit code and the first words of the message) and what went wrong, in the
// system's words or in the words of the check that found it.
#include <string>

namespace pc::zip {

enum class Problem {
  None,
  NotAnArchive,   // the existing file holds no ZIP archive
  Inconsistent,   // the existing archive cannot be updated without loss (damaged, or of a kind not written again)
  ReadOnly,       // the existing archive is write-protected
  CannotOpen,     // a file or the archive cannot be opened or read
  DiskFull,       // no space left, or a quota reached
  FileSizeLimit,  // the file size limit (ulimit -f) reached
  TemporaryFile,  // no temporary file can be made beside the archive
  WriteFailed,    // any other failure while writing the archive
  OutOfMemory,    // too little memory for the file or the archive
};

struct Outcome {
  Problem problem = Problem::None;
  std::string detail;

  bool ok() const { return problem == Problem::None; }
  static Outcome failure(Problem problem, std::string detail) { return {problem, std::move(detail)}; }
};

// A failed system call while the archive is written: a full disk, a quota and
// the file size limit are told apart from `otherwise`.
Outcome systemFailure(int error, Problem otherwise);

// The system's text of an errno value.
std::string systemText(int error);

}  // namespace pc::zip
