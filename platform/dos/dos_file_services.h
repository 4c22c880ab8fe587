#pragma once
// The file services of the DOS kernel by topic; installDosFileServices
// installs them all.
#include <optional>
#include <string>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_filesystem.h"
#include "platform/common/dos_error.h"
#include "platform/common/registers.h"

namespace pc {

class Machine;

// The name a caller hands over in DS:DX, ended by 0 (at most the longest
// name DOS takes; a longer one comes back too long for every service).
std::string nameArgument(Machine& machine, const Registers& r);

// Locates the name in DS:DX: 0, or the DOS error (an unknown drive counting as
// a path that is not found, as the file services report it).
DosError locateArgument(Machine& machine, const Registers& r, HostLocation& at);

bool onBuiltInDrive(Machine& machine, const HostLocation& at);

// The host entry a location names when it exists and is not a drive's root.
std::optional<HostEntry> existingEntry(const HostLocation& at);

void installFindServices(Machine& machine);        // 4Eh find first, 4Fh find next
void installAttributeServices(Machine& machine);   // 43h get and set attributes
void installDirectoryServices(Machine& machine);   // 39h, 3Ah, 3Bh, 41h
void installFileHandleServices(Machine& machine);  // 3Dh open, 3Eh close, 3Fh read, 40h write

}  // namespace pc
