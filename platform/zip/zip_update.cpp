#include "platform/zip/zip_update.h"

#include <fcntl.h>

#include <algorithm>
#include <list>
#include <map>
#include <new>
#include <optional>

#include "platform/common/ascii_case.h"
#include "platform/host/file_identity.h"
#include "platform/host/local_time.h"
#include "platform/zip/zip_archive_check.h"
#include "platform/zip/zip_archive_output.h"
#include "platform/zip/zip_archive_replacement.h"
#include "platform/zip/zip_record_format.h"
#include "platform/zip/zip_record_writer.h"
#include "platform/zip/zip_records.h"

namespace pc::zip {

namespace {

// Chunks kept from deciding the method of earlier files, at most; beyond it
// they are made again when the archive is written.
constexpr uint64_t kHeldBudget = 32ull << 20;

constexpr uint16_t kUnixHost = 3;

// One file added.
struct Added {
  size_t report = 0;                    // its report
  std::unique_ptr<EntrySource> source;  // null when the archive already holds it as it is
  struct stat info {};
  NewEntry entry;
  std::optional<size_t> replaces;  // the existing entry it takes the place of
  bool superseded = false;         // added again later in the same update
};

// The entry a file of this status would get, but for its data.
NewEntry entryFor(const std::string& name, const struct stat& info) {
  NewEntry entry;
  entry.name = name;
  entry.stamp = dosTimestamp(info.st_mtime);
  entry.modified = extendedTimestampOf(info.st_mtime);
  entry.unixMode = static_cast<uint32_t>(S_IFREG | (info.st_mode & 0777));
  entry.size = static_cast<uint64_t>(info.st_size);
  return entry;
}

// The modification time of a central record's extended timestamp, if it has one.
std::optional<uint32_t> recordedTimestamp(const CentralRecord& record) {
  const std::string extra = record.extra();
  size_t at = 0, length = 0;
  if (!format::findExtraField(extra, format::kExtendedTimestampField, at, length) || length < 5 || (extra[at] & 1) == 0)
    return std::nullopt;
  return format::le32(extra, at + 1);
}

// Whether the record says all that a new entry of the file would say, but
// for the CRC: name, size, time, attributes, timestamp and name encoding.
bool describesAsItIs(const CentralRecord& record, const NewEntry& would) {
  using namespace format;
  const std::string& raw = record.raw;
  return record.name == would.name && record.size == would.size && (record.flags & kFlagEncrypted) == 0 &&
         le16(raw, central::kTime) == would.stamp.time && le16(raw, central::kDate) == would.stamp.date &&
         le16(raw, central::kVersionMadeBy) >> 8 == kUnixHost &&
         le32(raw, central::kExternalAttributes) >> 16 == would.unixMode &&
         ((record.flags & kFlagUtf8) != 0) == takesUtf8Flag(would.name) && recordedTimestamp(record) == would.modified;
}

}  // namespace

struct ArchiveUpdate::State {
  SharedFd directory;
  std::string name;
  std::function<void()> onWait;
  std::function<bool()> keepWaiting;
  bool isNew = true;
  UniqueFd existing;  // open and locked
  struct stat existingInfo {};
  ArchiveRecords records;
  Chunking chunking;
  EntryProgress progress;
  KnownAbsent knownAbsent;
  UnnamedFilesAhead* unnamedFiles = nullptr;
  std::list<Added> added;
  std::vector<EntryReport> reports;
  std::vector<std::string> staleRemoved;
  bool changed = false;
  bool open = false;
};

ArchiveUpdate::ArchiveUpdate() : state_(std::make_unique<State>()) {}
ArchiveUpdate::~ArchiveUpdate() = default;

bool ArchiveUpdate::isNew() const { return state_->isNew; }
const struct stat* ArchiveUpdate::existingArchive() const { return state_->isNew ? nullptr : &state_->existingInfo; }

void ArchiveUpdate::setChunking(Chunking chunking) { state_->chunking = chunking; }
void ArchiveUpdate::setProgress(EntryProgress progress) { state_->progress = std::move(progress); }
void ArchiveUpdate::setKnownAbsent(KnownAbsent knownAbsent) { state_->knownAbsent = std::move(knownAbsent); }
void ArchiveUpdate::setUnnamedFiles(UnnamedFilesAhead* unnamedFiles) { state_->unnamedFiles = unnamedFiles; }
const std::vector<EntryReport>& ArchiveUpdate::reports() const { return state_->reports; }
std::vector<std::string> ArchiveUpdate::staleTemporariesRemoved() const { return state_->staleRemoved; }

// Opens and locks the archive, if there is one, and reads its records.
Outcome ArchiveUpdate::openExisting(const std::function<void()>& onWait, const std::function<bool()>& keepWaiting,
                                    bool lookAnyway) {
  State& s = *state_;
  s.records = ArchiveRecords();
  // Where the caller knows the name absent, the archive is a new one: should
  // another run make it meanwhile, the new one cannot take its name and this
  // update adds to it then (commit()).
  s.isNew = !lookAnyway && s.knownAbsent && s.knownAbsent(s.directory.get(), s.name);
  if (s.isNew) return {};
  struct stat info {};
  bool missing = false;
  UniqueFd existing;
  Outcome opened = openLocked(s.directory.get(), s.name, existing, info, missing, onWait, keepWaiting);
  if (!opened.ok() && !missing) return opened;
  s.isNew = missing;
  if (missing) return {};
  s.existing = std::move(existing);
  s.existingInfo = info;
  if ((info.st_mode & S_IWUSR) == 0) return Outcome::failure(Problem::ReadOnly, "the archive is read-only");
  return readArchiveRecords(s.existing.get(), static_cast<uint64_t>(info.st_size), s.records);
}

Outcome ArchiveUpdate::open(SharedFd directory, const std::string& name, const std::function<void()>& onWait,
                            const std::function<bool()>& keepWaiting) {
  Chunking chunking = state_->chunking;
  EntryProgress progress = std::move(state_->progress);
  KnownAbsent knownAbsent = std::move(state_->knownAbsent);
  UnnamedFilesAhead* unnamedFiles = state_->unnamedFiles;
  state_ = std::make_unique<State>();
  state_->chunking = chunking;
  state_->progress = std::move(progress);
  state_->knownAbsent = std::move(knownAbsent);
  state_->unnamedFiles = unnamedFiles;
  if (!directory) return Outcome::failure(Problem::CannotOpen, systemText(EBADF));
  state_->directory = std::move(directory);
  state_->name = name;
  state_->onWait = onWait;
  state_->keepWaiting = keepWaiting;
  Outcome opened = openExisting(onWait, keepWaiting, false);
  state_->open = opened.ok();
  return opened;
}

Outcome ArchiveUpdate::add(UniqueFd file, const struct stat& info, const std::string& entryName, EntryReport& report,
                           int directoryFd) {
  // A lack of memory for one file is that file's failure alone.
  try {
    return addEntry(std::move(file), info, entryName, report, directoryFd);
  } catch (const std::bad_alloc&) {
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
}

namespace {

// The entry to replace: the one of exactly that name, else the first whose
// name matches without regard to case and is not the name of another file
// that is still there (two files whose names differ only in case are both
// kept, added together or one after the other). Not yet replaced by another
// file of this update.
std::optional<size_t> entryToReplace(const ArchiveRecords& records, const std::vector<bool>& taken,
                                     const std::string& name, const std::function<bool(const std::string&)>& another,
                                     Outcome& ambiguous) {
  std::optional<size_t> exact, caseMatch;
  for (size_t i = 0; i < records.entries.size(); ++i) {
    const std::string& entry = records.entries[i].name;
    if (entry == name) {
      if (exact) {
        ambiguous = Outcome::failure(Problem::Inconsistent, "the archive holds two entries named " + name);
        return std::nullopt;
      }
      exact = i;
    } else if (!caseMatch && !taken[i] && equalIgnoringAsciiCase(name, entry) && !another(entry)) {
      caseMatch = i;
    }
  }
  if (exact) return taken[*exact] ? std::nullopt : exact;
  return caseMatch;
}

}  // namespace

Outcome ArchiveUpdate::addEntry(UniqueFd file, const struct stat& info, const std::string& entryName,
                                EntryReport& report, int directoryFd) {
  State& s = *state_;
  if (!s.open) return Outcome::failure(Problem::WriteFailed, "the archive is not open");
  report = EntryReport{};
  report.name = entryName;
  if (!file) return Outcome::failure(Problem::CannotOpen, systemText(EBADF));

  std::vector<bool> taken(s.records.entries.size(), false);
  for (const Added& earlier : s.added)
    if (earlier.replaces && !earlier.superseded) taken[*earlier.replaces] = true;
  auto anotherFileNamed = [&](const std::string& name) {
    struct stat other {};
    return directoryFd >= 0 && ::fstatat(directoryFd, name.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(other.st_mode) && !sameFile(other, info);
  };
  Outcome ambiguous;
  std::optional<size_t> replaces = entryToReplace(s.records, taken, entryName, anotherFileNamed, ambiguous);
  if (!ambiguous.ok()) return ambiguous;

  Added added;
  added.info = info;
  added.entry = entryFor(entryName, info);
  report.size = added.entry.size;

  // Held as it is already: nothing to write for it.
  if (replaces && describesAsItIs(s.records.entries[*replaces], added.entry)) {
    uint32_t crc = 0;
    if (Outcome read = fileCrc(file.get(), added.entry.size, crc); !read.ok()) return read;
    const CentralRecord& record = s.records.entries[*replaces];
    if (crc == record.crc) {
      report.upToDate = report.replaced = true;
      report.deflated = record.method == format::kMethodDeflated;
      report.storedSize = record.compressedSize;
      added.report = s.reports.size();
      s.reports.push_back(report);
      s.added.push_back(std::move(added));
      return {};
    }
  }

  // Only the file being added keeps workers; what earlier files kept of their
  // data beyond the budget is made again when the archive is written.
  uint64_t held = 0;
  for (auto earlier = s.added.rbegin(); earlier != s.added.rend(); ++earlier) {
    if (!earlier->source) continue;
    earlier->source->pause();
    held += earlier->source->heldBytes();
    if (held > kHeldBudget) earlier->source->release();
  }
  added.source = std::make_unique<EntrySource>(std::move(file), info, s.chunking);
  ProgressCallback progress;
  if (s.progress) progress = [&s, entryName](uint64_t done, uint64_t size) { s.progress(entryName, done, size); };
  if (Outcome prepared = added.source->prepare(progress); !prepared.ok()) return prepared;
  report.deflated = added.entry.deflated = added.source->deflated();
  report.storedSize = added.source->dataSize();
  report.replaced = replaces.has_value();
  added.replaces = replaces;
  // A file of the same name added before in this update gives way.
  for (Added& earlier : s.added)
    if (earlier.entry.name == entryName && !earlier.replaces) earlier.superseded = true;
  added.report = s.reports.size();
  s.reports.push_back(report);
  s.added.push_back(std::move(added));
  s.changed = true;
  return {};
}

// Writes the new archive: what was before the first entry and the kept
// entries copied as they are, the new entries, the central directory and the
// end records; then checks it and gives it the archive's place.
Outcome ArchiveUpdate::writeArchive(bool& nameTaken) {
  State& s = *state_;
  nameTaken = false;
  const struct stat* existing = s.isNew ? nullptr : &s.existingInfo;
  ArchiveReaders readers(existing);
  for (const Added& added : s.added) readers.admit(added.info);
  ArchiveReplacement replacement(s.directory, s.name, s.existing.get(), existing, s.knownAbsent, s.unnamedFiles);
  // What each attempt removed is told.
  Outcome begun = replacement.begin(readers);
  for (const std::string& removed : replacement.staleTemporariesRemoved()) s.staleRemoved.push_back(removed);
  if (!begun.ok()) return begun;
  ArchiveOutput out(replacement.fd());

  // The kept entries in the order of the file, each run of them that lies
  // together in one copy, with what comes before the first.
  const std::vector<CentralRecord>& entries = s.records.entries;
  std::vector<bool> replaced(entries.size(), false);
  for (const Added& added : s.added)
    if (added.replaces && added.source) replaced[*added.replaces] = true;
  std::vector<size_t> order;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!replaced[i]) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return entries[a].localOffset < entries[b].localOffset; });
  std::vector<uint64_t> movedTo(entries.size(), 0);
  uint64_t runStart = 0, runEnd = s.records.prefixSize;
  auto copyRun = [&] {
    return runEnd > runStart ? out.copy(s.existing.get(), runStart, runEnd - runStart) : Outcome{};
  };
  uint64_t destination = 0;  // where the run goes
  for (size_t i : order) {
    const CentralRecord& record = entries[i];
    if (record.localOffset != runEnd) {
      if (Outcome copied = copyRun(); !copied.ok()) return copied;
      runStart = record.localOffset;
      destination = out.position();
    }
    movedTo[i] = destination + (record.localOffset - runStart);
    runEnd = record.spanEnd;
  }
  if (Outcome copied = copyRun(); !copied.ok()) return copied;

  // The new entries: the header, the data, the header again with its CRC and size.
  for (Added& added : s.added) {
    if (!added.source || added.superseded) continue;
    NewEntry& entry = added.entry;
    entry.localOffset = out.position();
    entry.crc = 0;
    entry.compressedSize = 0;
    if (Outcome put = out.append(localHeader(entry)); !put.ok()) return put;
    ProgressCallback progress;
    if (s.progress) progress = [&s, &entry](uint64_t done, uint64_t size) { s.progress(entry.name, done, size); };
    if (Outcome data =
            added.source->writeTo([&out](std::string_view piece) { return out.append(piece); }, entry.crc, progress);
        !data.ok())
      return data;
    entry.compressedSize = added.source->dataSize();
    if (Outcome put = out.rewrite(entry.localOffset, localHeader(entry)); !put.ok()) return put;
    s.reports[added.report].storedSize = entry.compressedSize;
  }

  // The central directory: every entry where it was, a replaced one by its
  // new record, then the added ones.
  std::vector<const NewEntry*> replacing(entries.size(), nullptr);
  std::vector<const NewEntry*> appended;
  for (const Added& added : s.added) {
    if (!added.source || added.superseded) continue;
    if (added.replaces)
      replacing[*added.replaces] = &added.entry;
    else
      appended.push_back(&added.entry);
  }
  std::vector<ExpectedEntry> expected;
  const uint64_t directoryStart = out.position();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (const NewEntry* entry = replacing[i]) {
      if (Outcome put = out.append(centralRecord(*entry)); !put.ok()) return put;
      expected.push_back({entry->name, entry->crc, entry->size, entry->compressedSize, entry->localOffset});
      continue;
    }
    std::optional<std::string> moved = movedCentralRecord(entries[i], movedTo[i]);
    if (!moved) return Outcome::failure(Problem::Inconsistent, "the entry " + entries[i].name + " cannot be moved");
    if (Outcome put = out.append(*moved); !put.ok()) return put;
    expected.push_back({entries[i].name, entries[i].crc, entries[i].size, entries[i].compressedSize, movedTo[i]});
  }
  for (const NewEntry* entry : appended) {
    if (Outcome put = out.append(centralRecord(*entry)); !put.ok()) return put;
    expected.push_back({entry->name, entry->crc, entry->size, entry->compressedSize, entry->localOffset});
  }
  const uint64_t directorySize = out.position() - directoryStart;
  if (Outcome put =
          out.append(endRecords(expected.size(), directoryStart, directorySize, s.records.comment, s.records.zip64End));
      !put.ok())
    return put;
  if (Outcome flushed = out.flush(); !flushed.ok()) return flushed;

  // Read back before it takes the place of anything.
  if (Outcome checked = checkFinishedArchive(replacement.fd(), out.position(), expected, s.records.comment);
      !checked.ok())
    return checked;
  Outcome committed = replacement.commit();
  nameTaken = !committed.ok() && replacement.nameTaken();
  return committed;
}

bool ArchiveUpdate::matchArchiveMadeMeanwhile() {
  State& s = *state_;
  std::vector<bool> taken(s.records.entries.size(), false);
  bool toWrite = false;
  for (Added& added : s.added) {
    if (!added.source || added.superseded) continue;
    EntryReport& report = s.reports[added.report];
    added.replaces.reset();
    report.replaced = false;
    for (size_t i = 0; i < s.records.entries.size(); ++i)
      if (!taken[i] && s.records.entries[i].name == added.entry.name) {
        added.replaces = i;
        taken[i] = true;
        report.replaced = true;
      }
    // Its entry was written whole in the attempt before, CRC and all.
    const CentralRecord* held = added.replaces ? &s.records.entries[*added.replaces] : nullptr;
    if (held && describesAsItIs(*held, added.entry) && held->crc == added.entry.crc) {
      report.upToDate = true;
      report.deflated = held->method == format::kMethodDeflated;
      report.storedSize = held->compressedSize;
      added.source.reset();
      continue;
    }
    toWrite = true;
  }
  return toWrite;
}

Outcome ArchiveUpdate::commit() {
  State& s = *state_;
  if (!s.open) return Outcome::failure(Problem::WriteFailed, "the archive is not open");
  if (!s.changed) return {};
  try {
    for (int attempt = 0;; ++attempt) {
      bool nameTaken = false;
      Outcome written = writeArchive(nameTaken);
      // Another run made the archive meanwhile: this one waits for it and adds to it.
      if (nameTaken && attempt < 10) {
        if (Outcome opened = openExisting(s.onWait, s.keepWaiting, true); !opened.ok()) return opened;
        if (matchArchiveMadeMeanwhile()) continue;
        break;
      }
      if (!written.ok()) return written;
      break;
    }
  } catch (const std::bad_alloc&) {
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
  s.changed = false;
  s.added.clear();
  return {};
}

}  // namespace pc::zip
