#include "platform/dosfs/dos_filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/common/dos_error.h"
#include "platform/dosfs/name_arena.h"
#include "platform/host/host_open.h"
#include "platform/host/temporary_names.h"

namespace pc {

namespace {

// A directory's times are trusted to show a change only when they lie this
// far before the moment the directory was read: file system clocks are
// coarse, so a change in the same tick as the reading would leave them as
// they were.
constexpr long kTimestampGrainNs = 1'000'000'000;

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

long long nanoseconds(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

UniqueFd reopenDirectory(int directoryFd) {
  return UniqueFd(::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The host name that stands for a drive's root in its own directory.
constexpr std::string_view kRootEntry = ".";

// A directory that is there but cannot be opened (no permission, no
// descriptor or memory left) is no missing one.
DosError errorForOpen(HostError error) {
  return error.number() == EACCES || error.isResourceFailure() ? DosError::AccessDenied : DosError::PathNotFound;
}

// File systems whose changes may come from elsewhere, unseen by a watch here.
bool changedElsewhereUnseen(int directoryFd) {
  struct statfs info {};
  if (::fstatfs(directoryFd, &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x6B414653:  // AFS (kernel client)
    case 0x564C:      // NCP
    case 0x01021997:  // 9P
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
    case 0x19830326:  // FhGFS
    case 0xCEFF:      // Ceph
      return true;
    default: return false;
  }
}

}  // namespace

void DosFileSystem::tellUnreadable(const DosPath& path, size_t depth, HostError error) {
  if (!error.isResourceFailure()) return;
  DosPath shown = path;
  shown.components.resize(std::min(depth, shown.components.size()));
  std::string place = shown.text();
  if (!told_.insert(place).second || !problemSink_) return;
  problemSink_(HostProblem{std::move(place), error});
}

bool visibleToDos(const struct stat& status) { return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode); }

DosError DosFileSystem::fullPath(std::string_view dosPath, std::string& out) const {
  DosPath path;
  DosError error = parse(dosPath, LastComponent::Name, path);
  if (error != DosError::None) return error;
  out = path.text();
  return DosError::None;
}

DosError DosFileSystem::locate(std::string_view dosPath, HostLocation& out) {
  out = HostLocation();
  DosPath path;
  DosError error = parse(dosPath, LastComponent::Name, path);
  if (error != DosError::None) return error;
  const Drive* drive = drives_.find(path.drive);
  out.driveLetter = drive->letter;
  out.dosPath = path.text();
  if (drive->builtIn) {
    if (path.components.size() > 1) return DosError::PathNotFound;
    out.hostName = path.components.empty() ? std::string(kRootEntry) : path.components.back();
    return DosError::None;
  }
  if (path.components.empty()) {
    out.directory = drive->rootFd;
    out.hostName = std::string(kRootEntry);
    out.exists = true;
    return DosError::None;
  }
  error = openDirectory(path, path.components.size() - 1, out.directory);
  if (error != DosError::None) return error;
  const std::string& last = path.components.back();
  std::optional<std::string> host = hostEntry(out.directory.get(), last);
  out.exists = host.has_value();
  out.hostName = host ? *host : last;
  return DosError::None;
}

DosError DosFileSystem::openDirectory(const DosPath& path, size_t count, SharedFd& out) {
  const Drive* drive = drives_.find(path.drive);
  if (!drive || drive->builtIn) return count == 0 ? DosError::AccessDenied : DosError::PathNotFound;
  // The root is the drive's own open directory; each directory below it is
  // opened relative to the one before.
  SharedFd current = drive->rootFd;
  for (size_t i = 0; i < count && i < path.components.size(); ++i) {
    std::optional<std::string> host = hostEntry(current.get(), path.components[i]);
    if (!host) return DosError::PathNotFound;
    SharedFd next;
    if (HostError failure = openChild(current, *host, next)) {
      tellUnreadable(path, i + 1, failure);
      return errorForOpen(failure);
    }
    current = std::move(next);
  }
  out = std::move(current);
  return DosError::None;
}

HostError DosFileSystem::openChild(const SharedFd& parentFd, const std::string& hostName, SharedFd& out) {
  Directory* parent = directoryOf(parentFd.get());
  if (parent && parent->watch >= 0) {
    collectChanges();  // drops the child of a name that changed
    if (auto kept = parent->openChildren.find(hostName); kept != parent->openChildren.end()) {
      out = kept->second;
      return HostError();
    }
  }
  UniqueFd opened(openHostAt(parentFd.get(), hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened) return HostError::fromErrno();
  out = SharedFd(std::move(opened));
  if (!parent || parent->watch < 0) return HostError();
  Directory* child = directoryOf(out.get());
  if (!child) return HostError();
  if (openChildren_ >= kMaxOpenChildren)
    for (auto& [identity, directory] : directories_) forgetChildren(directory);
  parent->openChildren.emplace(hostName, out);
  keptOpen_[out.get()] = child;
  ++openChildren_;
  return HostError();
}

void DosFileSystem::forgetChild(Directory& directory, const std::string& hostName) {
  auto kept = directory.openChildren.find(hostName);
  if (kept == directory.openChildren.end()) return;
  keptOpen_.erase(kept->second.get());
  directory.openChildren.erase(kept);
  --openChildren_;
}

void DosFileSystem::forgetChildren(Directory& directory) {
  for (auto& [hostName, fd] : directory.openChildren) keptOpen_.erase(fd.get());
  openChildren_ -= directory.openChildren.size();
  directory.openChildren.clear();
}

DosFileSystem::Directory* DosFileSystem::directoryOf(int directoryFd) {
  if (auto kept = keptOpen_.find(directoryFd); kept != keptOpen_.end()) return kept->second;
  struct stat status {};
  if (::fstat(directoryFd, &status) != 0) return nullptr;
  Directory* directory = &directories_[{status.st_dev, status.st_ino}];
  for (int number = 0; number <= drives_.lastDriveNumber(); ++number)
    if (const Drive* drive = drives_.find(number); drive && drive->rootFd.get() == directoryFd)
      keptOpen_[directoryFd] = directory;
  return directory;
}

bool DosFileSystem::upToDate(const Directory& directory, const struct stat& status) const {
  return directory.read && !directory.mayHaveChanged && sameTime(directory.modified, status.st_mtim) &&
         sameTime(directory.changed, status.st_ctim);
}

void DosFileSystem::startWatching(int directoryFd, Directory& directory) {
  if (directory.watchTried) return;
  directory.watchTried = true;
  if (changedElsewhereUnseen(directoryFd)) return;
  directory.watch = watch_.watch(directoryFd);
  if (directory.watch >= 0) watched_[directory.watch] = &directory;
}

void DosFileSystem::collectChanges() {
  watch_.collect(
      [this](int watch, std::string_view name, bool appeared) {
        auto it = watched_.find(watch);
        if (it == watched_.end()) return;
        std::string changed(name);
        forgetChild(*it->second, changed);
        it->second->changedNames.insert_or_assign(std::move(changed), appeared);
      },
      [this](int watch) {
        auto it = watched_.find(watch);
        if (it == watched_.end()) return;
        // The directory went away or its watch ended: back to reading it whole.
        forgetChildren(*it->second);
        it->second->readAgain = true;
        it->second->watch = -1;
        watched_.erase(it);
      },
      [this] {
        for (auto& [watch, directory] : watched_) {
          forgetChildren(*directory);
          directory->readAgain = true;
        }
      });
}

bool DosFileSystem::applyChanges(int directoryFd, Directory& directory) {
  if (directory.watch < 0 || !directory.read) return false;
  collectChanges();
  if (directory.readAgain || directory.watch < 0) return false;
  if (directory.changedNames.empty()) return true;
  // A name whose last event removed it is gone without asking the host (a
  // temporary file made and removed between two lookups costs nothing); any
  // other is looked at, for whether it is there and its kind.
  std::vector<std::string_view> added, removed;
  for (auto& [name, appeared] : directory.changedNames) {
    // A temporary file is never shown, whatever its kind; an entry whose kind
    // cannot be told is there, unseen.
    bool there = appeared, visible = false;
    if (appeared) {
      struct stat status {};
      if (::fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        visible = !isTemporaryName(name) && visibleToDos(status);
      else
        there = errno != ENOENT;
    }
    if (there && !visible)
      directory.unseen.insert(name);
    else
      directory.unseen.erase(name);
    bool listed = directory.names.present(name);
    if (visible && !listed) added.push_back(name);
    if (!visible && listed) removed.push_back(name);
  }
  if (!removed.empty()) directory.names.remove(removed);
  if (!added.empty()) directory.names.add(added);
  directory.changedNames.clear();
  return true;
}

HostError DosFileSystem::refresh(int directoryFd, Directory& directory) {
  // The watch starts before the reading, so no change after it goes unseen;
  // what it reported before the reading, the reading shows.
  startWatching(directoryFd, directory);
  if (directory.watch >= 0) {
    collectChanges();
    directory.changedNames.clear();
    directory.readAgain = false;
  }
  struct timespec readingStarted {};
  ::clock_gettime(CLOCK_REALTIME, &readingStarted);
  // The names are gathered side by side, where the table may keep them.
  NameArena gathered;
  std::vector<std::string_view> hostNames;
  std::unordered_set<std::string> unseen;
  UniqueFd listing = reopenDirectory(directoryFd);
  DIR* stream = listing ? ::fdopendir(listing.get()) : nullptr;
  if (!stream) {
    // Not read: the names stay as they were and the next call reads again.
    HostError failure = HostError::fromErrno();
    directory.mayHaveChanged = true;
    return failure;
  }
  listing.release();  // the stream owns it now
  while (const struct dirent* entry = ::readdir(stream)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // An archive being written is no file of the directory yet.
    const bool temporary = isTemporaryName(name);
    bool visible = !temporary && (entry->d_type == DT_REG || entry->d_type == DT_DIR);
    if (entry->d_type == DT_UNKNOWN && !temporary) {
      struct stat status {};
      visible = ::fstatat(directoryFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && visibleToDos(status);
    }
    if (visible)
      hostNames.push_back(gathered.copy(name));
    else
      unseen.emplace(name);
  }
  ::closedir(stream);
  directory.names.update(std::move(hostNames), std::move(gathered));
  directory.unseen = std::move(unseen);
  directory.read = true;
  struct stat status {};
  if (::fstat(directoryFd, &status) == 0) {
    directory.modified = status.st_mtim;
    directory.changed = status.st_ctim;
    long long newest = std::max(nanoseconds(status.st_mtim), nanoseconds(status.st_ctim));
    directory.mayHaveChanged = newest > nanoseconds(readingStarted) - kTimestampGrainNs;
  } else {
    directory.mayHaveChanged = true;
  }
  return HostError();
}

DosFileSystem::DirectoryNames DosFileSystem::readDirectory(int directoryFd) {
  Directory* directory = directoryOf(directoryFd);
  if (!directory) {
    static const DosNameTable empty;
    return {empty, HostError()};
  }
  HostError failure;
  if (!applyChanges(directoryFd, *directory)) failure = refresh(directoryFd, *directory);
  return {directory->names, failure};
}

std::optional<std::string> DosFileSystem::hostEntry(int directoryFd, const std::string& dosName) {
  Directory* directory = directoryOf(directoryFd);
  if (!directory) return std::nullopt;
  // The host name of the DOS name, when the host shows it to DOS.
  auto visibleHost = [&]() -> std::optional<std::string> {
    std::optional<std::string_view> bound = directory->names.hostName(dosName);
    if (!bound) return std::nullopt;
    std::string host(*bound);
    struct stat entry {};
    if (isTemporaryName(host) || ::fstatat(directoryFd, host.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !visibleToDos(entry))
      return std::nullopt;
    return host;
  };
  if (std::optional<std::string> host = visibleHost()) return host;
  if (applyChanges(directoryFd, *directory)) return visibleHost();
  struct stat status {};
  if (::fstat(directoryFd, &status) == 0 && upToDate(*directory, status)) return std::nullopt;
  refresh(directoryFd, *directory);
  return visibleHost();
}

bool DosFileSystem::holdsNoEntry(int directoryFd, const std::string& hostName) {
  Directory* directory = directoryOf(directoryFd);
  // Brought up to date from the watch first: what appeared up to this moment counts.
  return directory && applyChanges(directoryFd, *directory) && !directory->names.present(hostName) &&
         !directory->unseen.contains(hostName);
}

}  // namespace pc
