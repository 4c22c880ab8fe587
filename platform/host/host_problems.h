#pragma once
// Host failures that a DOS program has no words for: a drive or a directory
// that cannot be opened or read because the host ran out of file descriptors
// or memory, or a disk failed. DOS answers "path not found" or lists nothing;
// the user is told the real reason on standard error, once for each place.
#include <string>

namespace pc {

// True for the errors that say nothing about the path itself (too many open
// files, no memory, an I/O error, ...), as against a name that is not there,
// not a directory or not allowed.
bool isHostResourceError(int error);

// "<program>: <what> cannot be read: <reason>" on standard error, the first
// time for each `what`.
void reportUnreadable(const std::string& what, int error);

}  // namespace pc
