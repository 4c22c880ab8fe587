#pragma once
// A file shown in the viewer. Text in UTF-8 is shown in code page 437, a
// marker standing for each character the code page has no glyph for; other
// files are shown byte for byte. A file gone since it was listed is said to
// be gone, not empty.
#include "directory_entries.h"
#include "scrnutil.h"

namespace browser {

using namespace lxorb;

// Browse: the file in ViewTextFile (its first 1999 lines and a row of
// asterisks when longer), or its UTF-8 lines converted.
void viewFile(const Text& path, const DirectoryEntry& entry);

// Find: the lines read with ReadTextLines, their number in the title.
void viewLinesOf(const Text& path, const DirectoryEntry& entry);

// The lines in code page 437 when they are UTF-8 with a character beyond
// ASCII; false (the lines untouched) otherwise.
bool convertUtf8Lines(TextList& lines, int16_t count);

}  // namespace browser
