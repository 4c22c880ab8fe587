#pragma once
// The host file system as DOS sees it: DOS paths resolved race-free inside
// their drive, and the DOS names of each host directory.
#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/host/directory_watch.h"
#include "platform/dosfs/dos_name_table.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drives.h"
#include "platform/host/host_problems.h"
#include "platform/host/shared_fd.h"
#include "platform/common/dos_error.h"

namespace pc {

// A host entry named by a DOS path, opened race-free inside its drive.
struct HostLocation {
  SharedFd directory;    // the host directory that holds the entry; invalid on
                         // the built-in drive, which has no host directory
  std::string hostName;  // the entry's host name there ("." for a drive's
                         // root); for an entry that does not exist, the last
                         // DOS component in capitals
  bool exists = false;   // always false on the built-in drive (its programs
                         // are in the machine's program table)
  char driveLetter = 0;
  std::string dosPath;  // the full DOS path in capitals, e.g. C:\DOCS\REPORT.TXT
};

class DosFileSystem {
 public:
  DosFileSystem(DriveTable& drives, int& currentDrive) : drives_(drives), currentDrive_(currentDrive) {}

  // The full DOS form of a path: drive letter, ":\" and the components in
  // capitals, with the current drive and directory filled in and "." and ".."
  // applied (stopping at the root). 0, or a DOS error for a path that cannot
  // be a DOS path (2 a last component that is no DOS name, 3 path not found,
  // 15 invalid drive).
  DosError fullPath(std::string_view dosPath, std::string& out) const;

  // Finds the host directory that holds the last component of a DOS path and
  // that component's host entry. 0 when the directory exists (the entry may
  // not: see `exists`), else a DOS error (2 a last component that is no DOS
  // name, 3 path not found, 5 a directory the host does not let us read, 15
  // invalid drive). Never leaves the drive's host directory: every component
  // is opened relative to the one before it and no symbolic link is followed.
  DosError locate(std::string_view dosPath, HostLocation& out);

  // ---- For the kernel's services ----

  DosError parse(std::string_view dosPath, LastComponent kind, DosPath& out) const {
    return parseDosPath(dosPath, drives_, currentDrive_, kind, out);
  }
  Drive* drive(const DosPath& path) { return drives_.find(path.drive); }

  // Opens the directory that the first `count` components of a path on a
  // host drive name. 0, 3 (a component missing or not a directory) or 5.
  DosError openDirectory(const DosPath& path, size_t count, SharedFd& out);

  // The DOS names of a host directory as read afresh, and why it could not be
  // read (the names are then those of the last reading, if any).
  struct DirectoryNames {
    const DosNameTable& names;
    HostError failure;
  };
  DirectoryNames readDirectory(int directoryFd);

  // Where the problems DOS has no words for go; nowhere until this is set.
  void tellProblemsTo(HostProblemSink sink) { problemSink_ = std::move(sink); }
  // Tells that a directory of a path (its first `depth` components) cannot
  // be read, when the host's reason is one that DOS has no words for; once
  // for each directory.
  void tellUnreadable(const DosPath& path, size_t depth, HostError error);

  // The host name of the entry a DOS name (capitals) means in an open host
  // directory, when there is one that DOS can see (a regular file or a
  // directory; not a link). The directory is read again when it changed.
  std::optional<std::string> hostEntry(int directoryFd, const std::string& dosName);

  // True when an open host directory holds no entry of exactly the host name
  // `hostName`, seen by DOS or not, as far as its watch has reported up to
  // this moment; false when it holds one, or when the view cannot tell (a
  // directory without a watch, or one to be read again).
  bool holdsNoEntry(int directoryFd, const std::string& hostName);

 private:
  struct Directory {
    DosNameTable names;
    struct timespec modified {
    }, changed{};
    bool read = false;
    bool mayHaveChanged = true;  // modified too close to the last reading to trust the times
    // With a watch, the names are kept current from what it reports instead.
    int watch = -1;
    bool watchTried = false;
    bool readAgain = false;  // the watch cannot say what changed
    // The names the watch reported since, each with whether its last event
    // made it appear (else it went).
    std::unordered_map<std::string, bool> changedNames;
    // The entries there that DOS does not see (temporary files, links,
    // devices), by host name.
    std::unordered_set<std::string> unseen;
    // Subdirectories opened by host name, kept open while the watch reports
    // nothing of that name (so the name still leads to the same directory).
    std::unordered_map<std::string, SharedFd> openChildren;
  };

  Directory* directoryOf(int directoryFd);
  // Reads the directory whole; why it could not, if it could not.
  HostError refresh(int directoryFd, Directory& directory);
  bool upToDate(const Directory& directory, const struct stat& status) const;
  void startWatching(int directoryFd, Directory& directory);
  void collectChanges();
  // The subdirectory a host name of a directory leads to: kept open from an
  // earlier lookup when the directory's watch vouches for it, else opened.
  HostError openChild(const SharedFd& parentFd, const std::string& hostName, SharedFd& out);
  void forgetChild(Directory& directory, const std::string& hostName);
  void forgetChildren(Directory& directory);
  // Brings a watched directory up to date from its watch; false when it must
  // be read whole.
  bool applyChanges(int directoryFd, Directory& directory);

  DriveTable& drives_;
  int& currentDrive_;
  HostProblemSink problemSink_;
  std::set<std::string> told_;  // the places told of
  std::map<std::pair<dev_t, ino_t>, Directory> directories_;
  DirectoryWatch watch_;
  std::unordered_map<int, Directory*> watched_;
  // The drives' roots stay open as long as the drives, and the subdirectories
  // kept open as long as they are kept: their state is found by descriptor,
  // with no call to the host.
  std::unordered_map<int, Directory*> keptOpen_;
  size_t openChildren_ = 0;
  // Subdirectories kept open at most, so descriptors do not run out.
  static constexpr size_t kMaxOpenChildren = 16;
};

// True for a host entry that DOS can see: a regular file or a directory.
bool visibleToDos(const struct stat& status);

}  // namespace pc
