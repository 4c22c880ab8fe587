#pragma once
// Whether a running program is writing an archive in a directory: it holds
// open a file there without a name (O_TMPFILE) or under a temporary name.
#include <sys/types.h>

#include <filesystem>

namespace testing_support {

bool writesAnArchiveIn(pid_t program, const std::filesystem::path& directory);

}  // namespace testing_support
