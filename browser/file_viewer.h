#pragma once
// A file shown in the viewer, whatever its length: the lines of the part in
// view are handed to ViewTextLines, which scrolls them; the browser reads the
// next part when the window reaches the end of one. Left and Right scroll
// sideways; the frame's bottom edge tells where the window stands in the
// whole file. Text in UTF-8 is shown in code page 437, a marker standing for
// each character the code page has no glyph for; other files are shown byte
// for byte. A file gone since it was listed is said to be gone, not empty.
#include "directory_entries.h"
#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// The file at `path` (a DOS path), named as the listing names the entry.
void viewFile(const Text& path, const DirectoryEntry& entry);

}  // namespace browser
