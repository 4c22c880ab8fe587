#pragma once
// The DOS view of a host entry: its attribute byte (directory from the host
// type, read-only from the owner's write permission, hidden, system and
// archive from the extended attribute user.DOSATTRIB as the text "0xNN"), its
// time and date in the packed DOS form, and its size.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/unique_fd.h"
#include "platform/common/dos_error.h"
#include "platform/host/local_time.h"

namespace pc {

namespace dos_attribute {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
// The bits 21h 43h may set.
constexpr uint8_t kSettable = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace dos_attribute

// A host entry opened without following links (O_PATH), with its status.
struct HostEntry {
  UniqueFd fd;
  struct stat status {};
  std::string hostName;
};

// Opens an entry of an open host directory that DOS can see (a regular file
// or a directory, not a link); nothing when there is none.
std::optional<HostEntry> openHostEntry(int directoryFd, const std::string& hostName);

// The attribute byte DOS sees.
uint8_t dosAttributesOf(const HostEntry& entry);

// What a directory search reports of an entry: its status and attribute byte.
struct HostEntryView {
  struct stat status {};
  uint8_t attributes = 0;
};

// Looks at an entry of an open host directory that DOS can see (a regular
// file or a directory, not a link) by name, without opening it: two calls
// to the host where the kernel reads extended attributes by directory and
// name (Linux 6.13 and later), else as openHostEntry and dosAttributesOf do.
// Nothing when there is no such entry.
std::optional<HostEntryView> viewHostEntry(int directoryFd, const std::string& hostName);

// Gives the entry exactly the attributes of `attributes` (read-only, hidden,
// system, archive; the directory bit as the host has it). 0, or 5 (access
// denied) when the host refuses, or keeps no extended attributes and the
// hidden, system or archive bit must be stored. Nothing changes on failure.
DosError setDosAttributes(const HostEntry& entry, uint8_t attributes);

// The size DOS shows: 0 for a directory, at most 2,147,483,647.
uint32_t dosSize(const struct stat& status);

}  // namespace pc
