#include "directory_entries.h"

#include <algorithm>

#include "platform/guest/placement.h"
#include "scrnutil.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kDos = 0x21;
constexpr size_t kRecordSize = 0x13E;
constexpr size_t kAttributes = 0x00, kWritten = 0x14, kSizeHigh = 0x1C, kSizeLow = 0x20, kLongName = 0x2C,
                 kShortName = 0x130;
constexpr int16_t kHostTimes = 0;  // 64-bit counts of 100 ns since 1601
constexpr int16_t kHiddenSystemDirectory = 0x16, kHiddenSystem = 0x06;
constexpr int16_t kNameLostCharacters = 0x0001;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr uint64_t kTicksPerSecond = 10'000'000;

uint64_t numberAt(const Text& record, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(record[at + static_cast<size_t>(i)]);
  return value;
}

Text nameAt(const Text& record, size_t at, size_t space) {
  Text name = record.substr(at, space);
  return name.substr(0, name.find('\0'));
}

DirectoryEntry entryOf(const Text& record, int16_t conversion) {
  DirectoryEntry entry;
  entry.attributes = static_cast<int16_t>(numberAt(record, kAttributes, 4) & 0xFF);
  entry.size = numberAt(record, kSizeHigh, 4) << 32 | numberAt(record, kSizeLow, 4);
  entry.longName = nameAt(record, kLongName, 260);
  entry.unshowable = (conversion & kNameLostCharacters) != 0;
  Text shortName = nameAt(record, kShortName, 14);
  entry.dosName = shortName.empty() ? entry.longName : shortName;
  entry.written = static_cast<int64_t>(numberAt(record, kWritten, 8) / kTicksPerSecond) - kSecondsFrom1601To1970;
  return entry;
}

// One long-name call with the record at ES:DI (and the pattern at DS:DX).
DosRegsX callWithRecord(DosRegsX regs, Text& record, const Text* spec) {
  pc::Placement placedRecord(record, true);
  regs.es = static_cast<int16_t>(placedRecord.segment());
  regs.di = static_cast<int16_t>(placedRecord.offset());
  int16_t intNo = kDos;
  if (spec) {
    pc::Placement placedSpec(*spec);
    regs.ds = static_cast<int16_t>(placedSpec.segment());
    regs.dx = static_cast<int16_t>(placedSpec.offset());
    CallInterruptX(intNo, regs, regs);
  } else {
    CallInterruptX(intNo, regs, regs);
  }
  return regs;
}

bool failed(const DosRegsX& regs) { return (regs.flags & 1) != 0; }

}  // namespace

Text attributeTextOf(int16_t value) {
  static const Text kLetters = "RHSVDA";
  Text attributes;
  for (int16_t bit = 0; bit < static_cast<int16_t>(kLetters.size()); ++bit) {
    int16_t set = 0;
    TestBit(value, bit, set);
    attributes += set ? kLetters[static_cast<size_t>(bit)] : '_';
  }
  return attributes;
}

Text DirectoryEntry::markedLongName() const {
  Text marked = longName;
  if (unshowable) std::replace(marked.begin(), marked.end(), '?', kNoGlyph);
  return marked;
}

Text DirectoryEntry::fullName() const {
  const Text mark = isDirectory() ? "/" : "";
  return markedLongName() + mark + (unshowable ? " (" + dosName + ")" : "");
}

Text DirectoryEntry::shownName(size_t width) const {
  Text full = fullName();
  return full.size() <= width ? full : dosName + (isDirectory() ? "/" : "");
}

DirectoryEntries readDirectoryEntries(const Text& fileSpec, bool filesOnly) {
  DirectoryEntries found;
  found.searched = fileSpec;
  if (found.searched.empty()) {
    GetCurrentDirectory(found.searched);
    found.searched += found.searched.size() == 3 ? "*.*" : "\\*.*";
  }
  const Text spec = found.searched + '\0';
  Text record(kRecordSize, '\0');
  DosRegsX regs;
  regs.ax = 0x714E;
  regs.cx = filesOnly ? kHiddenSystem : kHiddenSystemDirectory;
  regs.si = kHostTimes;
  DosRegsX answer = callWithRecord(regs, record, &spec);
  if (failed(answer)) return found;
  const int16_t handle = answer.ax;
  for (;;) {
    DirectoryEntry entry = entryOf(record, answer.cx);
    bool wanted = !entry.isLabel() && !(filesOnly && entry.isDirectory()) && entry.dosName != ".";
    if (wanted) found.entries.push_back(std::move(entry));
    DosRegsX next;
    next.ax = 0x714F;
    next.bx = handle;
    next.si = kHostTimes;
    answer = callWithRecord(next, record, nullptr);
    if (failed(answer)) break;
  }
  DosRegsX close;
  close.ax = 0x71A1;
  close.bx = handle;
  int16_t intNo = kDos;
  CallInterruptX(intNo, close, close);
  return found;
}

}  // namespace browser
