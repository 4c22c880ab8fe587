#pragma once
// Opening the files of an update: a file to add, and the archive itself,
// locked so that two runs never write one archive at once.
#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/host/unique_fd.h"
#include "platform/zip/zip_error.h"

namespace pc::zip {

// Opens the host entry `name` of a directory for reading, without following a
// symbolic link and without blocking on a special file. Anything but a regular
// file is refused (CannotOpen); a missing entry gives CannotOpen with
// `missing` set.
Outcome openRegularFile(int directoryFd, const std::string& name, UniqueFd& file, struct stat& info,
                        bool* missing = nullptr);

// Opens the archive `name` and locks it (flock) for as long as `file` is
// open. While another run holds it, `onWait` is called once and the lock is
// waited for (`keepWaiting`, when given, is asked again and again meanwhile,
// and may sleep a while before it answers; when it says no, the wait ends in
// CannotOpen); once it is ours, the name must still lead to the file locked
// (the run that held it may have put a new archive in its place), else the
// new one is opened. `missing` tells that there is no archive of that name.
Outcome openLocked(int directory, const std::string& name, UniqueFd& file, struct stat& info, bool& missing,
                   const std::function<void()>& onWait, const std::function<bool()>& keepWaiting = {});

}  // namespace pc::zip
