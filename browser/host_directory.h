#pragma once
// The host's name of a DOS directory, for showing beside the DOS path: the
// host directory of drive C: followed by the long names of the path's
// directories, each read with the long-name search.
#include <string>

#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// Where drive C: is on the host (UTF-8); empty, the default, shows no host names.
void setHostDirectoryOfC(const std::string& utf8Path);

// The host directory a DOS directory ("C:\DOCS\", "SUB/", "" for the current
// one) stands for, in code page 437 with the marker for characters it has no
// glyph for; empty when it is not on drive C: or not known.
Text hostDirectoryOf(const Text& dosDirectory);

}  // namespace browser
