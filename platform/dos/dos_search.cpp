#include "platform/dos/dos_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/dos/dos_file_services.h"
#include "platform/dos/dos_search_start.h"
#include "platform/dosfs/dos_names.h"
#include "platform/board/machine.h"
#include "platform/common/dos_reply.h"

namespace pc {

namespace {

// A volume label as DOS names it in a DTA: a dot after the eighth character.
std::string labelName(const std::string& label) {
  return label.size() <= 8 ? label : label.substr(0, 8) + "." + label.substr(8);
}

std::string labelTemplateForm(const std::string& label) {
  std::string form = label.substr(0, 11);
  form.resize(11, ' ');
  return form;
}

}  // namespace

DosError DosSearches::findFirst(Machine& machine, const std::string& spec, uint8_t attributes) {
  DosFileSystem& fs = machine.dos().fileSystem;
  SearchStart start;
  if (DosError error = startSearch(fs, spec, start); error != DosError::None) return error;
  const DosPath& path = start.path;
  const dos_names::SearchPattern& pattern = *start.pattern;
  const Drive* drive = start.drive;
  const bool atRoot = start.atRoot;

  Search search;
  search.pattern = pattern.dosTemplate();
  search.attributes = attributes;
  search.drive = path.drive;
  search.directory = std::move(start.directory);
  auto wanted = [&](std::string_view templateForm) { return pattern.matchesDosName(templateForm); };

  bool labelOnly = attributes == dos_attribute::kVolumeLabel;
  bool unread = false;  // the host could not read the directory
  if ((attributes & dos_attribute::kVolumeLabel) && atRoot && !drive->label.empty() &&
      wanted(labelTemplateForm(drive->label)))
    search.candidates.push_back({Candidate::Kind::Label, labelName(drive->label), ""});

  if (drive->builtIn) {
    if (!labelOnly)
      for (const auto& [name, program] : machine.programs().all())
        if (wanted(dos_names::templateForm(name))) search.candidates.push_back({Candidate::Kind::Program, name, ""});
  } else {
    if (!labelOnly) {
      if (!atRoot) {
        if (wanted(dos_names::templateForm("."))) search.candidates.push_back({Candidate::Kind::Self, ".", "."});
        if (wanted(dos_names::templateForm(".."))) search.candidates.push_back({Candidate::Kind::Parent, "..", ".."});
      }
      DosFileSystem::DirectoryNames listing = fs.readDirectory(search.directory.get());
      for (const DosNameTable::Entry& entry : listing.names.entries())
        if (pattern.matches(entry.templateForm, entry.hostName))
          search.candidates.push_back(
              {Candidate::Kind::HostEntry, std::string(entry.dosName), std::string(entry.hostName)});
      fs.tellUnreadable(path, path.components.size() - 1, listing.failure);
      unread = static_cast<bool>(listing.failure);
    }
  }

  uint32_t position = 0;
  FoundEntry found;
  // Nothing found in a directory the host could not read is no empty match.
  if (!advance(machine, search, position, found)) return unread ? DosError::AccessDenied : DosError::FileNotFound;
  uint32_t id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  writeDta(machine, id, search, position, found);
  if (position < search.candidates.size()) {
    if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
    searches_.emplace(id, std::move(search));
  }
  return DosError::None;
}

DosError DosSearches::findNext(Machine& machine) {
  const DosKernel& dos = machine.dos();
  const Memory& memory = machine.memory();
  uint32_t id = memory.read32(dos.dtaSegment, static_cast<uint16_t>(dos.dtaOffset + dta::kSearchId));
  uint32_t position = memory.read32(dos.dtaSegment, static_cast<uint16_t>(dos.dtaOffset + dta::kPosition));
  auto it = searches_.find(id);
  if (it == searches_.end()) return DosError::NoMoreFiles;
  Search& search = it->second;
  FoundEntry found;
  if (!advance(machine, search, position, found)) {
    searches_.erase(it);
    return DosError::NoMoreFiles;
  }
  writeDta(machine, id, search, position, found);
  return DosError::None;
}

bool DosSearches::advance(Machine& machine, Search& search, uint32_t& position, FoundEntry& found) {
  while (position < search.candidates.size()) {
    const Candidate& candidate = search.candidates[position++];
    found = FoundEntry();
    found.name = candidate.dosName;
    struct stat status {};
    switch (candidate.kind) {
      case Candidate::Kind::Label: {
        found.attributes = dos_attribute::kVolumeLabel;
        const Drive* drive = machine.dos().drives.find(search.drive);
        if (drive && drive->rootFd && ::fstat(drive->rootFd.get(), &status) == 0)
          found.stamp = dosTimestamp(status.st_mtim.tv_sec);
        else
          found.stamp = dosTimestamp(0);
        return true;
      }
      case Candidate::Kind::Program:
        found.attributes = dos_attribute::kReadOnly;
        found.stamp = dosTimestamp(0);
        return true;
      case Candidate::Kind::Self:
      case Candidate::Kind::Parent:
        if (!searchAdmits(dos_attribute::kDirectory, search.attributes)) continue;
        if (::fstatat(search.directory.get(), candidate.hostName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        found.attributes = dos_attribute::kDirectory;
        found.stamp = dosTimestamp(status.st_mtim.tv_sec);
        return true;
      case Candidate::Kind::HostEntry: {
        std::optional<HostEntryView> entry = viewHostEntry(search.directory.get(), candidate.hostName);
        if (!entry) continue;  // gone since the search started
        found.attributes = entry->attributes;
        if (!searchAdmits(found.attributes, search.attributes)) continue;
        found.stamp = dosTimestamp(entry->status.st_mtim.tv_sec);
        found.size = dosSize(entry->status);
        if (const auto& fileFound = machine.dos().fileFound; fileFound && S_ISREG(entry->status.st_mode))
          fileFound(search.directory, candidate.hostName, entry->status);
        return true;
      }
    }
  }
  return false;
}

void DosSearches::writeDta(Machine& machine, uint32_t id, const Search& search, uint32_t nextPosition,
                           const FoundEntry& found) {
  const DosKernel& dos = machine.dos();
  std::string bytes(dta::kSize, '\0');
  auto put16 = [&](uint16_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
  };
  auto put32 = [&](uint16_t at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value & 0xFFFF));
    put16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(value >> 16));
  };
  bytes[dta::kDrive] = static_cast<char>(search.drive + 1);
  bytes.replace(dta::kPattern, 11, search.pattern);
  bytes[dta::kSearchAttribute] = static_cast<char>(search.attributes);
  put32(dta::kSearchId, id);
  put32(dta::kPosition, nextPosition);
  bytes[dta::kAttribute] = static_cast<char>(found.attributes);
  put16(dta::kTime, found.stamp.time);
  put16(dta::kDate, found.stamp.date);
  put32(dta::kSize32, found.size);
  size_t nameLength = std::min<size_t>(found.name.size(), dos_names::kMaxName);
  bytes.replace(dta::kName, nameLength, found.name, 0, nameLength);
  machine.memory().writeBytes(dos.dtaSegment, dos.dtaOffset, bytes);
}

void installFindServices(Machine& machine) {
  auto searches = std::make_shared<DosSearches>();
  InterruptTable& interrupts = machine.interrupts();
  auto findFirst = [&machine, searches](Registers& r) {
    DosError error = searches->findFirst(machine, nameArgument(machine, r), r.cl());
    if (error == DosError::None) r.ax = 0;
    return error;
  };
  auto findNext = [&machine, searches](Registers& r) {
    DosError error = searches->findNext(machine);
    if (error == DosError::None) r.ax = 0;
    return error;
  };
  interrupts.provide(0x21, 0x4E, dosService(findFirst));
  interrupts.provide(0x21, 0x4F, dosService(findNext));
}

}  // namespace pc
