#include "platform/dos/dos_long_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"
#include "platform/common/cp437.h"
#include "platform/dos/dos_file_services.h"
#include "platform/dos/dos_search_start.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_names.h"

namespace pc {

namespace {

constexpr uint16_t kUntranslatable = 0x0001;

bool admitted(uint8_t attributes, uint8_t allowed, uint8_t required) {
  return searchAdmits(attributes, allowed) && (attributes & required) == required;
}

// A host time as a 64-bit count of 100 ns since 1601, or the DOS time in the
// low word and the DOS date in the next.
uint64_t recordTime(time_t seconds, bool dosTimes) {
  if (dosTimes) {
    DosTimestamp stamp = dosTimestamp(seconds);
    return static_cast<uint64_t>(stamp.time) | static_cast<uint64_t>(stamp.date) << 16;
  }
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  int64_t since1601 = static_cast<int64_t>(seconds) + kSecondsFrom1601To1970;
  return since1601 < 0 ? 0 : static_cast<uint64_t>(since1601) * 10'000'000u;
}

struct Record {
  std::string bytes = std::string(find_data::kSize, '\0');
  void put(uint16_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  void putName(uint16_t at, const std::string& name, size_t space) {
    bytes.replace(at, std::min(name.size(), space - 1), name, 0, space - 1);
  }
};

}  // namespace

LongNameSearches::Found LongNameSearches::findFirst(Machine& machine, const std::string& spec, uint8_t allowed,
                                                    uint8_t required, bool dosTimes, RecordAddress record) {
  DosFileSystem& fs = machine.dos().fileSystem;
  SearchStart start;
  if (DosError error = startSearch(fs, spec, start); error != DosError::None) return {error};
  const dos_names::SearchPattern& pattern = *start.pattern;
  const bool atRoot = start.atRoot;
  auto wanted = [&](const std::string& name) { return pattern.matchesDosName(dos_names::templateForm(name)); };

  Search search;
  search.allowed = allowed;
  search.required = required;
  search.dosTimes = dosTimes;
  search.drive = start.path.drive;
  search.directory = std::move(start.directory);
  if (start.drive->builtIn) {
    for (const auto& [name, program] : machine.programs().all())
      if (wanted(name)) search.candidates.push_back({name, "", false});
  } else {
    if (!atRoot)
      for (const char* link : {".", ".."})
        if (wanted(link)) search.candidates.push_back({link, link, true});
    for (const DosNameTable::Entry& entry : fs.readDirectory(search.directory.get()).names.entries())
      if (pattern.matches(entry.templateForm, entry.hostName))
        search.candidates.push_back({std::string(entry.dosName), std::string(entry.hostName), false});
  }
  Found found;
  if (!writeNext(machine, search, record, found.conversion)) return {DosError::NoMoreFiles};
  if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
  found.handle = nextHandle_;
  nextHandle_ = static_cast<uint16_t>(nextHandle_ == 0xFFFF ? 1 : nextHandle_ + 1);
  searches_[found.handle] = std::move(search);
  return found;
}

LongNameSearches::Found LongNameSearches::findNext(Machine& machine, uint16_t handle, RecordAddress record) {
  auto it = searches_.find(handle);
  if (it == searches_.end()) return {DosError::InvalidHandle};
  Found found;
  found.handle = handle;
  if (!writeNext(machine, it->second, record, found.conversion)) found.error = DosError::NoMoreFiles;
  return found;
}

DosError LongNameSearches::close(uint16_t handle) {
  return searches_.erase(handle) ? DosError::None : DosError::InvalidHandle;
}

bool LongNameSearches::writeNext(Machine& machine, Search& search, RecordAddress address, uint16_t& conversion) {
  while (search.position < search.candidates.size()) {
    const Candidate& candidate = search.candidates[search.position++];
    Record record;
    uint8_t attributes = dos_attribute::kReadOnly;  // a built-in program
    time_t written = 0;
    uint64_t size = 0;
    if (candidate.directoryLink) {
      struct stat status {};
      if (::fstatat(search.directory.get(), candidate.hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      attributes = dos_attribute::kDirectory;
      written = status.st_mtim.tv_sec;
    } else if (!candidate.hostName.empty()) {
      std::optional<HostEntry> entry = openHostEntry(search.directory.get(), candidate.hostName);
      if (!entry) continue;  // gone since the search started
      attributes = dosAttributesOf(*entry);
      written = entry->status.st_mtim.tv_sec;
      if (!S_ISDIR(entry->status.st_mode)) size = static_cast<uint64_t>(entry->status.st_size);
    }
    if (!admitted(attributes, search.allowed, search.required)) continue;

    const std::string longName = candidate.hostName.empty() ? candidate.dosName : cp437::fromUtf8(candidate.hostName);
    conversion =
        cp437::toUtf8(longName) == (candidate.hostName.empty() ? longName : candidate.hostName) ? 0 : kUntranslatable;
    record.put(find_data::kAttributes, attributes, 4);
    for (uint16_t at : {find_data::kCreated, find_data::kAccessed, find_data::kWritten})
      record.put(at, recordTime(written, search.dosTimes), 8);
    record.put(find_data::kSizeHigh, size >> 32, 4);
    record.put(find_data::kSizeLow, size & 0xFFFFFFFFu, 4);
    record.putName(find_data::kLongName, longName, find_data::kLongNameSpace);
    if (longName != candidate.dosName) record.putName(find_data::kShortName, candidate.dosName, 14);
    machine.memory().writeBytes(address.segment, address.offset, record.bytes);
    return true;
  }
  return false;
}

void installLongNameFindServices(Machine& machine) {
  auto searches = std::make_shared<LongNameSearches>();
  auto longNameSearch = [&machine, searches](Registers& r) {
    LongNameSearches::Found found;
    switch (r.al()) {
      case 0x4E:
        found = searches->findFirst(machine, nameArgument(machine, r), r.cl(), r.ch(), r.si == 1, {r.es, r.di});
        break;
      case 0x4F: found = searches->findNext(machine, r.bx, {r.es, r.di}); break;
      case 0xA1: return searches->close(r.bx);
      default: return DosError::NoLongNameFunction;
    }
    if (found.error == DosError::None) {
      r.ax = found.handle;
      r.cx = found.conversion;
    }
    return found.error;
  };
  machine.interrupts().provide(0x21, 0x71, dosService(longNameSearch));
}

}  // namespace pc
