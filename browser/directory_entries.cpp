#include "directory_entries.h"

#include "platform/guest/placement.h"
#include "scrnutil.h"

using namespace lxorb;

namespace browser {

namespace {

constexpr int16_t kDos = 0x21;
constexpr size_t kRecordSize = 0x13E;
constexpr size_t kAttributes = 0x00, kWritten = 0x14, kSizeHigh = 0x1C, kSizeLow = 0x20, kLongName = 0x2C,
                 kShortName = 0x130;
constexpr int16_t kDosTimes = 1;
constexpr int16_t kHiddenSystemDirectory = 0x16, kHiddenSystem = 0x06;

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

// The date and time texts of DecodeDirEntry, from a search buffer made of the
// record's DOS time and date.
void decodeStamp(uint32_t written, DirectoryEntry& entry) {
  Text buffer(kFindBufferLength, '\0');
  for (size_t i = 0; i < 4; ++i) buffer[22 + i] = static_cast<char>((written >> (8 * i)) & 0xFF);
  DirEntry decoded;
  DecodeDirEntry(buffer, decoded);
  entry.date = decoded.date;
  entry.time = decoded.time;
}

DirectoryEntry entryOf(const Text& record) {
  DirectoryEntry entry;
  entry.attributes = static_cast<int16_t>(numberAt(record, kAttributes, 4) & 0xFF);
  entry.size = numberAt(record, kSizeHigh, 4) << 32 | numberAt(record, kSizeLow, 4);
  entry.longName = nameAt(record, kLongName, 260);
  Text shortName = nameAt(record, kShortName, 14);
  entry.dosName = shortName.empty() ? entry.longName : shortName;
  decodeStamp(static_cast<uint32_t>(numberAt(record, kWritten, 4)), entry);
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

Text DirectoryEntry::shownName(size_t width) const { return longName.size() <= width ? longName : dosName; }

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
  regs.si = kDosTimes;
  DosRegsX answer = callWithRecord(regs, record, &spec);
  if (failed(answer)) return found;
  const int16_t handle = answer.ax;
  for (;;) {
    DirectoryEntry entry = entryOf(record);
    if (!entry.isLabel() && !(filesOnly && entry.isDirectory())) found.entries.push_back(std::move(entry));
    DosRegsX next;
    next.ax = 0x714F;
    next.bx = handle;
    next.si = kDosTimes;
    if (failed(callWithRecord(next, record, nullptr))) break;
  }
  DosRegsX close;
  close.ax = 0x71A1;
  close.bx = handle;
  int16_t intNo = kDos;
  CallInterruptX(intNo, close, close);
  return found;
}

}  // namespace browser
