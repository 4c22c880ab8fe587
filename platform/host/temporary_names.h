#pragma once
// The names of the temporary files that an archive is written to before it
// takes its own name: hidden, beside the archive, and of a form no user picks
// by chance, so that they can be told from the user's own files (which are
// never removed) and kept out of the DOS view of a directory.
#include <string>
#include <string_view>

namespace pc {

// The temporary name of the archive `name`, the `attempt`th when earlier ones are taken.
std::string temporaryNameFor(const std::string& name, int attempt);

// True for a name that temporaryNameFor gives.
bool isTemporaryName(std::string_view name);

}  // namespace pc
