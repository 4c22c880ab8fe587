#include "platform/dos_filesystem.h"

#include "platform/registers.h"

namespace pc {

int DosFileSystem::fullPath(std::string_view, std::string&) const { return dos_error::kPathNotFound; }

int DosFileSystem::locate(std::string_view, HostLocation&) { return dos_error::kPathNotFound; }

}  // namespace pc
