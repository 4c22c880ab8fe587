#include "platform/dosfs/dos_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/common/registers.h"
#include "platform/host/host_open.h"

namespace pc {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kArchive;

// The entry through its O_PATH descriptor, for the calls that take a path.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The stored attribute byte, or nothing when there is none (or it is not the
// "0xNN" text).
std::optional<uint8_t> storedAttributes(const HostEntry& entry) {
  char value[16] = {};
  ssize_t length = ::getxattr(procPath(entry.fd.get()).c_str(), kAttributeName, value, sizeof value - 1);
  if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
  char* end = nullptr;
  unsigned long bits = std::strtoul(value + 2, &end, 16);
  if (end == value + 2 || bits > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(bits);
}

// Hidden, system and archive as they are without a stored attribute.
uint8_t defaultStoredBits(const HostEntry& entry) {
  uint8_t bits = 0;
  if (S_ISREG(entry.status.st_mode)) bits |= dos_attribute::kArchive;
  if (!entry.hostName.empty() && entry.hostName[0] == '.') bits |= dos_attribute::kHidden;
  return bits;
}

int storeAttributes(const HostEntry& entry, uint8_t attributes) {
  char value[8];
  std::snprintf(value, sizeof value, "0x%02X", attributes);
  if (::setxattr(procPath(entry.fd.get()).c_str(), kAttributeName, value, 4, 0) == 0) return 0;
  return errno;
}

}  // namespace

std::optional<HostEntry> openHostEntry(int directoryFd, const std::string& hostName) {
  HostEntry entry;
  entry.fd.reset(openHostAt(directoryFd, hostName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry.fd || ::fstat(entry.fd.get(), &entry.status) != 0) return std::nullopt;
  if (!S_ISREG(entry.status.st_mode) && !S_ISDIR(entry.status.st_mode)) return std::nullopt;
  entry.hostName = hostName;
  return entry;
}

uint8_t dosAttributesOf(const HostEntry& entry) {
  uint8_t attributes = storedAttributes(entry).value_or(defaultStoredBits(entry)) & kStoredBits;
  if (S_ISDIR(entry.status.st_mode)) attributes |= dos_attribute::kDirectory;
  if (!(entry.status.st_mode & S_IWUSR)) attributes |= dos_attribute::kReadOnly;
  return attributes;
}

DosError setDosAttributes(const HostEntry& entry, uint8_t attributes) {
  const std::string path = procPath(entry.fd.get());
  mode_t mode = entry.status.st_mode & 07777;
  mode_t newMode = (attributes & dos_attribute::kReadOnly) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                                            : (mode | S_IWUSR);
  std::optional<uint8_t> before = storedAttributes(entry);
  uint8_t stored = attributes & kStoredBits;
  bool store = before.has_value() || stored != defaultStoredBits(entry);
  if (store) {
    // The owner needs write permission to change the extended attribute.
    bool lent = !(mode & S_IWUSR);
    if (lent && ::chmod(path.c_str(), mode | S_IWUSR) != 0) return DosError::AccessDenied;
    uint8_t full = stored | (attributes & dos_attribute::kReadOnly);
    if (S_ISDIR(entry.status.st_mode)) full |= dos_attribute::kDirectory;
    if (storeAttributes(entry, full) != 0) {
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

DosTimestamp dosTimestamp(time_t seconds) {
  constexpr DosTimestamp kEarliest{0, (1 << 5) | 1};  // 1980-01-01 00:00:00
  constexpr DosTimestamp kLatest{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};  // 2107-12-31 23:59:58
  struct tm local {};
  if (!::localtime_r(&seconds, &local)) return seconds < 0 ? kEarliest : kLatest;
  int year = local.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  DosTimestamp out;
  out.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
  out.date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return out;
}

uint32_t dosSize(const struct stat& status) {
  if (!S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return status.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(status.st_size);
}

}  // namespace pc
