// The directory scan: every entry that matches a file spec and passes the
// filter letters, one row of the file table each.
#include "attribute_text.h"
#include "biosutil.h"

namespace lxorb {

namespace {

// True when one of the filter letters present admits the attribute byte.
bool admitted(const Text& filter, int attributes) {
  static const char kLetters[] = "RHSVDA";
  if (text::contains(filter, "N") && attributes == 0) return true;
  for (int bit = 0; bit < 6; ++bit)
    if ((attributes & (1 << bit)) && text::contains(filter, Text(1, kLetters[bit]))) return true;
  return false;
}

constexpr size_t kAttributeOffset = 21;

}  // namespace

void ScanDirectory(Text& fileSpec, FileTable& table, const Text& filter, int16_t& count) {
  count = 0;
  table.entriesLeftOut = 0;
  if (fileSpec.empty()) {
    GetCurrentDirectory(fileSpec);
    fileSpec += fileSpec.size() == 3 ? "*.*" : "\\*.*";
  }
  Text buffer;
  int16_t done = 0;
  FindFirstEntry(fileSpec, buffer, done, kSearchAll);
  while (done == 0) {
    int attributes = text::code(buffer[kAttributeOffset]);
    if (admitted(filter, attributes)) {
      if (count < table.highestRow()) {
        DirEntry entry;
        DecodeDirEntry(buffer, entry);
        ++count;
        table.cell(count, 0) = entry.name;
        table.cell(count, 1) = entry.date;
        table.cell(count, 2) = entry.time;
        table.cell(count, 3) = text::signedDigits(entry.size);
        table.cell(count, 4) = attributeText(entry.attributes);
      } else {
        ++table.entriesLeftOut;  // the table is full: counted, not written
      }
    }
    FindNextEntry(fileSpec, buffer, done, kSearchAll);
  }
}

}  // namespace lxorb
