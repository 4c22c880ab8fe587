#include "platform/zip/zip_update.h"

#include "platform/common/ascii_case.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <new>

#include "platform/host/host_open.h"
#include "platform/zip/zip_archive_check.h"
#include "platform/zip/zip_archive_file.h"

namespace pc::zip {

namespace {

// The extended timestamp extra field: the modification time in UTC to the
// second, which the DOS time of the entry cannot hold.
constexpr zip_uint16_t kExtendedTimestamp = 0x5455;

// Chunks kept from deciding the method of earlier files, at most; beyond it
// they are made again when the archive is written.
constexpr uint64_t kHeldBudget = 32ull << 20;

std::string systemText(int error) { return std::strerror(error); }

Outcome fromZipError(const zip_error_t* error, Problem otherwise) {
  int system = zip_error_code_system(error);
  bool isSystem = zip_error_system_type(error) == ZIP_ET_SYS;
  if (isSystem && (system == ENOSPC || system == EDQUOT || system == EFBIG))
    return Outcome::failure(Problem::DiskFull, systemText(system));
  return Outcome::failure(otherwise, zip_error_strerror(const_cast<zip_error_t*>(error)));
}

Outcome fromArchiveError(zip_t* archive, Problem otherwise) { return fromZipError(zip_get_error(archive), otherwise); }

bool isValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t point = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A file size limit ends the process with SIGXFSZ unless the signal is
// ignored; ignored, the write fails with EFBIG and the archive is given up
// cleanly. It is ignored from the first archive written to the end of the
// run: every later write past the limit fails the same way instead of ending
// the run.
void ignoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  });
}

}  // namespace

Outcome openRegularFile(int directoryFd, const std::string& name, UniqueFd& file, struct stat& info, bool* missing) {
  if (missing) *missing = false;
  int fd = openHostAt(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT && missing) *missing = true;
    if (error == ELOOP) return Outcome::failure(Problem::CannotOpen, "a symbolic link, not followed");
    return Outcome::failure(Problem::CannotOpen, systemText(error));
  }
  UniqueFd opened(fd);
  if (::fstat(fd, &info) != 0) return Outcome::failure(Problem::CannotOpen, systemText(errno));
  if (!S_ISREG(info.st_mode)) return Outcome::failure(Problem::CannotOpen, "not a regular file");
  // O_NONBLOCK stays set: it only kept the open from waiting on a fifo or a
  // device, and the reads of a regular file never block on it.
  file = std::move(opened);
  return {};
}

struct ArchiveUpdate::State {
  std::unique_ptr<ArchiveFile> file;
  zip_t* archive = nullptr;
  bool isNew = true;
  struct stat existingInfo {};  // of the existing archive, as it was locked
  bool changed = false;
  zip_int64_t entriesBefore = 0;  // entries of the archive as it was opened
  Chunking chunking;
  EntryProgress progress;
  std::list<EntrySource> sources;  // read by libzip when it writes
  std::vector<EntryReport> reports;

  ~State() {
    if (archive) zip_discard(archive);
  }
};

ArchiveUpdate::ArchiveUpdate() : state_(std::make_unique<State>()) {}
ArchiveUpdate::~ArchiveUpdate() = default;

bool ArchiveUpdate::isNew() const { return state_->isNew; }
const struct stat* ArchiveUpdate::existingArchive() const { return state_->isNew ? nullptr : &state_->existingInfo; }

void ArchiveUpdate::setChunking(Chunking chunking) { state_->chunking = chunking; }
void ArchiveUpdate::setProgress(EntryProgress progress) { state_->progress = std::move(progress); }
const std::vector<EntryReport>& ArchiveUpdate::reports() const { return state_->reports; }

namespace {

// Opens the archive `name` and locks it for the whole update, so that two runs
// never write it at once. Once the lock is ours the name must still lead to
// the file locked: a run that held it may have put a new archive in its place.
Outcome openLocked(int directory, const std::string& name, UniqueFd& file, struct stat& info, bool& missing,
                   const std::function<void()>& onWait) {
  for (int attempt = 0;; ++attempt) {
    Outcome opened = openRegularFile(directory, name, file, info, &missing);
    if (!opened.ok()) return opened;
    bool waited = false;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return Outcome::failure(Problem::CannotOpen, systemText(errno));
      if (onWait && attempt == 0) onWait();
      while (::flock(file.get(), LOCK_EX) != 0)
        if (errno != EINTR) return Outcome::failure(Problem::CannotOpen, systemText(errno));
      waited = true;
    }
    struct stat named {};
    if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino) {
      // Another program may have written to it in place while this one waited.
      if (waited && ::fstat(file.get(), &info) != 0) return Outcome::failure(Problem::CannotOpen, systemText(errno));
      return {};
    }
    if (attempt == 100) return Outcome::failure(Problem::CannotOpen, "the archive keeps being replaced");
  }
}

}  // namespace

Outcome ArchiveUpdate::open(SharedFd directory, const std::string& name, const std::function<void()>& onWait) {
  Chunking chunking = state_->chunking;
  EntryProgress progress = std::move(state_->progress);
  state_ = std::make_unique<State>();
  state_->chunking = chunking;
  state_->progress = std::move(progress);
  if (!directory) return Outcome::failure(Problem::CannotOpen, systemText(EBADF));

  UniqueFd existing;
  struct stat info {};
  bool missing = false;
  Outcome opened = openLocked(directory.get(), name, existing, info, missing, onWait);
  if (!opened.ok() && !missing) return opened;
  state_->isNew = missing;
  if (!missing) state_->existingInfo = info;
  if (!missing && (info.st_mode & S_IWUSR) == 0) return Outcome::failure(Problem::ReadOnly, "the archive is read-only");
  const int existingFd = existing.get();  // held by the archive file from here on

  state_->file = std::make_unique<ArchiveFile>(std::move(directory), name, std::move(existing), info);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = state_->file->makeSource(&error);
  if (!source) {
    Outcome out = fromZipError(&error, Problem::CannotOpen);
    zip_error_fini(&error);
    return out;
  }
  state_->archive = zip_open_from_source(source, ZIP_CREATE | ZIP_CHECKCONS, &error);
  if (!state_->archive) {
    zip_source_free(source);
    int code = zip_error_code_zip(&error);
    // Only a failed read or a lack of memory means it cannot be opened;
    // whatever else libzip finds wrong (a header running past the end, sizes
    // that promise a ZIP64 field that is not there, ...) is damage.
    bool unreadable = code == ZIP_ER_READ || code == ZIP_ER_MEMORY || code == ZIP_ER_OPEN;
    // A file with an end of central directory record is an archive, however
    // damaged the rest (offsets or sizes past its end, ...).
    Outcome out = code == ZIP_ER_NOZIP && !(existingFd >= 0 && hasEndOfCentralDirectory(existingFd))
                      ? Outcome::failure(Problem::NotAnArchive, zip_error_strerror(&error))
                  : unreadable ? fromZipError(&error, Problem::CannotOpen)
                               : Outcome::failure(Problem::Inconsistent, zip_error_strerror(&error));
    zip_error_fini(&error);
    return out;
  }
  zip_error_fini(&error);
  state_->entriesBefore = zip_get_num_entries(state_->archive, 0);
  return {};
}

namespace {

// The entry to replace: one of exactly that name, else the first of the
// archive as it was opened whose name matches without regard to case and is
// not the name of another file that is still there (two files whose names
// differ only in case are both kept, added together or one after the other);
// -1 for none.
zip_int64_t entryToReplace(zip_t* archive, zip_int64_t entriesBefore, const std::string& name,
                           const std::function<bool(const char*)>& anotherFileNamed) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  zip_int64_t caseMatch = -1;
  for (zip_int64_t i = 0; i < count; ++i) {
    for (zip_flags_t form : {ZIP_FL_ENC_RAW, ZIP_FL_ENC_GUESS}) {
      const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), form);
      if (!entry) continue;
      if (name == entry) return i;
      if (caseMatch < 0 && i < entriesBefore && equalIgnoringAsciiCase(name, entry) && !anotherFileNamed(entry))
        caseMatch = i;
    }
  }
  return caseMatch;
}

// A moment in local time.
time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// libzip turns the time of an entry into its DOS date in local time, holding
// only the year to what the date can say (1979-12-31 would become
// 1980-12-31): it is given the nearest moment that a DOS date can say.
time_t dosRepresentable(time_t seconds) {
  static const time_t earliest = localMoment(1980, 1, 1, 0, 0, 0), latest = localMoment(2107, 12, 31, 23, 59, 58);
  return std::clamp(seconds, earliest, latest);
}

// The extended timestamp: the modification time in UTC to the second. The
// field holds 32 bits: before 1970 they are signed; after 2038 readers take
// them as unsigned (the entry's DOS date tells which), up to 2106.
bool extendedTimestampHolds(time_t seconds) {
  return seconds >= INT32_MIN && seconds <= static_cast<time_t>(UINT32_MAX);
}

// libzip takes a name as UTF-8 only when it holds no control character
// other than tab, CR and LF; one that does is stored as its bytes are.
bool isUtf8ForZip(const std::string& name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') return false;
  }
  return isValidUtf8(name);
}

}  // namespace

Outcome ArchiveUpdate::add(UniqueFd file, const struct stat& info, const std::string& entryName, EntryReport& report,
                           int directoryFd) {
  // A lack of memory for one file is that file's failure alone.
  try {
    return addEntry(std::move(file), info, entryName, report, directoryFd);
  } catch (const std::bad_alloc&) {
    return Outcome::failure(Problem::OutOfMemory, "out of memory");
  }
}

Outcome ArchiveUpdate::addEntry(UniqueFd file, const struct stat& info, const std::string& entryName,
                                EntryReport& report, int directoryFd) {
  State& s = *state_;
  if (!s.archive) return Outcome::failure(Problem::WriteFailed, "the archive is not open");
  report = EntryReport{};
  report.name = entryName;

  if (!file) return Outcome::failure(Problem::CannotOpen, systemText(EBADF));
  // Only the file being added keeps workers; what earlier files kept of their
  // data beyond the budget is made again when the archive is written.
  for (EntrySource& earlier : s.sources) earlier.pause();
  uint64_t held = 0;
  for (auto earlier = s.sources.rbegin(); earlier != s.sources.rend(); ++earlier) {
    held += earlier->heldBytes();
    if (held > kHeldBudget) earlier->release();
  }
  EntrySource& data = s.sources.emplace_back(std::move(file), info, s.chunking);
  ProgressCallback progress;
  if (s.progress) progress = [&s, entryName](uint64_t done, uint64_t size) { s.progress(entryName, done, size); };
  if (!data.prepare(progress)) {
    Outcome out = Outcome::failure(data.outOfMemory() ? Problem::WriteFailed : Problem::CannotOpen, data.failure());
    s.sources.pop_back();
    return out;
  }
  report.size = data.size();
  report.deflated = data.deflated();
  report.storedSize = data.dataSize();

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = data.makeSource(&error);
  if (!source) {
    Outcome out = fromZipError(&error, Problem::WriteFailed);
    zip_error_fini(&error);
    s.sources.pop_back();
    return out;
  }
  zip_error_fini(&error);

  zip_flags_t encoding = isUtf8ForZip(entryName) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
  auto anotherFileNamed = [&](const char* name) {
    struct stat other {};
    return directoryFd >= 0 && ::fstatat(directoryFd, name, &other, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(other.st_mode) && !(other.st_dev == info.st_dev && other.st_ino == info.st_ino);
  };
  zip_int64_t index = entryToReplace(s.archive, s.entriesBefore, entryName, anotherFileNamed);
  report.replaced = index >= 0;
  if (report.replaced) {
    zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (zip_file_replace(s.archive, at, source, 0) != 0) {
      zip_source_free(source);
      s.sources.pop_back();
      return fromArchiveError(s.archive, Problem::WriteFailed);
    }
    s.reports.push_back(report);
    // Nothing of the old entry stays that could describe the new data: its
    // extra fields go, and a name that differed in case becomes the file's.
    zip_file_extra_field_delete(s.archive, at, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
    zip_file_set_encryption(s.archive, at, ZIP_EM_NONE, nullptr);
    const char* old = zip_get_name(s.archive, at, ZIP_FL_ENC_RAW);
    if (old && entryName != old && zip_file_rename(s.archive, at, entryName.c_str(), encoding) != 0)
      return fromArchiveError(s.archive, Problem::WriteFailed);
  } else {
    index = zip_file_add(s.archive, entryName.c_str(), source, encoding);
    if (index < 0) {
      zip_source_free(source);
      s.sources.pop_back();
      return fromArchiveError(s.archive, Problem::WriteFailed);
    }
    s.reports.push_back(report);
  }
  s.changed = true;
  s.file->admitReadersOf(info.st_mode);

  zip_uint64_t at = static_cast<zip_uint64_t>(index);
  bool stored = !report.deflated;
  int failed = zip_set_file_compression(s.archive, at, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                        stored ? 0 : static_cast<zip_uint32_t>(kDeflateLevel));
  failed |= zip_file_set_mtime(s.archive, at, dosRepresentable(info.st_mtime), 0);
  failed |= zip_file_set_external_attributes(s.archive, at, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFREG | (info.st_mode & 0777)) << 16);
  if (extendedTimestampHolds(info.st_mtime)) {
    auto seconds = static_cast<uint32_t>(info.st_mtime);
    const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(seconds), static_cast<zip_uint8_t>(seconds >> 8),
                                  static_cast<zip_uint8_t>(seconds >> 16), static_cast<zip_uint8_t>(seconds >> 24)};
    failed |= zip_file_extra_field_set(s.archive, at, kExtendedTimestamp, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                       ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
  }
  if (failed) return fromArchiveError(s.archive, Problem::WriteFailed);
  return {};
}

Outcome ArchiveUpdate::commit() {
  State& s = *state_;
  if (!s.archive) return Outcome::failure(Problem::WriteFailed, "the archive is not open");
  if (!s.changed) return {};
  ignoreFileSizeSignal();
  // An entry's data is at most its file's size (it is stored when deflate
  // does not make it smaller); its headers hold its name twice and a few
  // fields.
  constexpr uint64_t kEntryHeaders = 256, kEndRecords = 128;
  uint64_t atMost = kEndRecords;
  for (const EntryReport& added : s.reports) atMost += added.size + 2 * added.name.size() + kEntryHeaders;
  s.file->expectAtMost(atMost);
  auto report = s.reports.begin();
  for (EntrySource& data : s.sources) {
    if (s.progress)
      data.setProgress([&s, name = (report++)->name](uint64_t done, uint64_t size) { s.progress(name, done, size); });
  }
  if (zip_close(s.archive) != 0) {
    Outcome out = fromArchiveError(s.archive, Problem::WriteFailed);
    // A file that could not be read, or memory that ran out, says more than libzip.
    for (const EntrySource& data : s.sources)
      if (!data.failure().empty())
        out = Outcome::failure(data.outOfMemory()   ? Problem::OutOfMemory
                               : data.checkFailed() ? Problem::WriteFailed
                                                    : Problem::CannotOpen,
                               data.failure());
    if (!s.file->commitProblem().empty()) out.detail = s.file->commitProblem();
    if (zip_error_code_zip(zip_get_error(s.archive)) == ZIP_ER_MEMORY) out.problem = Problem::OutOfMemory;
    zip_discard(s.archive);
    s.archive = nullptr;
    return out;
  }
  s.archive = nullptr;
  s.changed = false;
  report = s.reports.begin();
  for (const EntrySource& data : s.sources) (report++)->storedSize = data.dataSize();
  s.sources.clear();
  return {};
}

std::vector<std::string> ArchiveUpdate::staleTemporariesRemoved() const {
  return state_->file ? state_->file->staleTemporariesRemoved() : std::vector<std::string>{};
}

}  // namespace pc::zip
