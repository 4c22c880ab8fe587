#include "platform/dosfs/dos_attributes.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/common/dos_error.h"
#include "platform/host/host_open.h"

namespace pc {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kArchive;

// The entry through its O_PATH descriptor, for the calls that take a path.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Room for the stored attribute's text, with a zero after it.
using AttributeText = std::array<char, 16>;

// The attribute byte of a stored text of `length` bytes (negative: none
// read), or nothing when it is not the "0xNN" text.
std::optional<uint8_t> parseStoredAttributes(AttributeText& value, ssize_t length) {
  if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
  value[static_cast<size_t>(length)] = '\0';
  char* end = nullptr;
  unsigned long bits = std::strtoul(value.data() + 2, &end, 16);
  if (end == value.data() + 2 || bits > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(bits);
}

// The stored attribute byte, or nothing when there is none (or it is not the
// "0xNN" text).
std::optional<uint8_t> storedAttributes(const HostEntry& entry) {
  AttributeText value{};
  ssize_t length = ::getxattr(procPath(entry.fd.get()).c_str(), kAttributeName, value.data(), value.size() - 1);
  return parseStoredAttributes(value, length);
}

// Hidden, system and archive as they are without a stored attribute.
uint8_t defaultStoredBits(const struct stat& status, const std::string& hostName) {
  uint8_t bits = 0;
  if (S_ISREG(status.st_mode)) bits |= dos_attribute::kArchive;
  if (!hostName.empty() && hostName[0] == '.') bits |= dos_attribute::kHidden;
  return bits;
}
uint8_t defaultStoredBits(const HostEntry& entry) { return defaultStoredBits(entry.status, entry.hostName); }

// The attribute byte of an entry with this status and stored byte.
uint8_t attributesOf(const struct stat& status, const std::string& hostName, std::optional<uint8_t> stored) {
  uint8_t attributes = stored.value_or(defaultStoredBits(status, hostName)) & kStoredBits;
  if (S_ISDIR(status.st_mode)) attributes |= dos_attribute::kDirectory;
  if (!(status.st_mode & S_IWUSR)) attributes |= dos_attribute::kReadOnly;
  return attributes;
}

bool visibleKind(const struct stat& status) { return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode); }

// getxattrat(2): an extended attribute of an entry named relative to a
// directory. Debian 12 has no C library wrapper for it, nor its number in
// the kernel headers, so it is called by number where that is known.
#if defined(__x86_64__)
constexpr long kGetXattrAt = 464;
#else
constexpr long kGetXattrAt = -1;
#endif
struct XattrArgs {  // the kernel's struct xattr_args
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
// Set once the kernel has said it has no such call (before Linux 6.13).
std::atomic<bool> getXattrAtMissing{kGetXattrAt < 0};

// The stored attribute text of an entry by directory and name, without
// following a link: its length, -1 when there is none, or nothing when the
// kernel has no such call.
std::optional<ssize_t> storedAttributeTextAt(int directoryFd, const std::string& hostName, AttributeText& value) {
  XattrArgs args{reinterpret_cast<uintptr_t>(value.data()), static_cast<uint32_t>(value.size() - 1), 0};
  long length =
      ::syscall(kGetXattrAt, directoryFd, hostName.c_str(), AT_SYMLINK_NOFOLLOW, kAttributeName, &args, sizeof args);
  if (length < 0 && errno == ENOSYS) {
    getXattrAtMissing.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return static_cast<ssize_t>(length);
}

// False when the host refuses, or keeps no extended attributes there.
bool storeAttributes(const HostEntry& entry, uint8_t attributes) {
  char value[8];
  std::snprintf(value, sizeof value, "0x%02X", attributes);
  return ::setxattr(procPath(entry.fd.get()).c_str(), kAttributeName, value, 4, 0) == 0;
}

}  // namespace

std::optional<HostEntry> openHostEntry(int directoryFd, const std::string& hostName) {
  HostEntry entry;
  entry.fd.reset(openHostAt(directoryFd, hostName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry.fd || ::fstat(entry.fd.get(), &entry.status) != 0) return std::nullopt;
  if (!visibleKind(entry.status)) return std::nullopt;
  entry.hostName = hostName;
  return entry;
}

uint8_t dosAttributesOf(const HostEntry& entry) {
  return attributesOf(entry.status, entry.hostName, storedAttributes(entry));
}

std::optional<HostEntryView> viewHostEntry(int directoryFd, const std::string& hostName) {
  HostEntryView view;
  AttributeText value{};
  std::optional<ssize_t> length;
  if (!getXattrAtMissing.load(std::memory_order_relaxed)) {
    if (::fstatat(directoryFd, hostName.c_str(), &view.status, AT_SYMLINK_NOFOLLOW) != 0 || !visibleKind(view.status))
      return std::nullopt;
    length = storedAttributeTextAt(directoryFd, hostName, value);
  }
  if (!length) {  // as before Linux 6.13: through a descriptor of the entry
    std::optional<HostEntry> entry = openHostEntry(directoryFd, hostName);
    if (!entry) return std::nullopt;
    view.status = entry->status;
    view.attributes = dosAttributesOf(*entry);
    return view;
  }
  view.attributes = attributesOf(view.status, hostName, parseStoredAttributes(value, *length));
  return view;
}

DosError setDosAttributes(const HostEntry& entry, uint8_t attributes) {
  const std::string path = procPath(entry.fd.get());
  mode_t mode = entry.status.st_mode & 07777;
  mode_t newMode =
      (attributes & dos_attribute::kReadOnly) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  std::optional<uint8_t> before = storedAttributes(entry);
  uint8_t stored = attributes & kStoredBits;
  bool store = before.has_value() || stored != defaultStoredBits(entry);
  if (store) {
    // The owner needs write permission to change the extended attribute.
    bool lent = !(mode & S_IWUSR);
    if (lent && ::chmod(path.c_str(), mode | S_IWUSR) != 0) return DosError::AccessDenied;
    uint8_t full = stored | (attributes & dos_attribute::kReadOnly);
    if (S_ISDIR(entry.status.st_mode)) full |= dos_attribute::kDirectory;
    if (!storeAttributes(entry, full)) {
      if (lent) ::chmod(path.c_str(), mode);
      return DosError::AccessDenied;
    }
    if (lent) mode |= S_IWUSR;
  }
  if (newMode != mode && ::chmod(path.c_str(), newMode) != 0) {
    if (store && before) storeAttributes(entry, *before);
    if (store && !before) ::removexattr(path.c_str(), kAttributeName);
    ::chmod(path.c_str(), entry.status.st_mode & 07777);
    return DosError::AccessDenied;
  }
  return DosError::None;
}

uint32_t dosSize(const struct stat& status) {
  if (!S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return status.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(status.st_size);
}

}  // namespace pc
