#pragma once
// How PKZIP names what it writes: the archive a file of its own goes into,
// the name of the file's entry, and when a file's line names its archive.
#include <string>
#include <vector>

#include "platform/programs/zip_operands.h"

namespace pc {

struct HostLocation;

// A run for one file, named by itself rather than by a pattern: the kind of
// run lx_orb makes for each file.
bool oneNamedFile(const std::vector<FileToAdd>& files, size_t fileOperands);

// The host name of a new archive made for one file whose DOS name has the
// archive's stem: the file's host stem and the archive's extension in the case
// of the file's own (capitals only when its letters are all capitals), so a
// long host name survives the 8.3 view.
std::string archiveNameFor(const std::string& fileHostName, const std::string& extension);

// The host name of the archive a run writes. The archive of one file named
// by that file's own base name is the one that carries the file's host name
// (archiveNameFor), never another that merely answers to the same DOS alias
// (aliases move between runs): a file only ever goes into its own archive.
// A stem too long for the host to take the extension as well is cut, at a
// character, so that it does: the same archive on every run.
std::string archiveToWrite(const HostLocation& archive, const std::vector<FileToAdd>& files, size_t fileOperands);

// The name a host file has in the archive: its host name (which never holds
// a slash) with each backslash as "%5C". ZIP readers of DOS and Windows take
// a backslash for a directory separator, so a host file named "..\x.txt"
// would unpack outside the directory it is unpacked into. The escape is
// undone by reading "%5C" back as a backslash and "%25" as "%", so no two
// host names share an entry name: a "%" is written as "%25" where "5C" or
// "25" follows it, and as it is everywhere else.
std::string entryNameOf(const std::string& hostName);

// Whether a file's line names the archive: when it is not simply the DOS
// base name of the file with ".ZIP" (a long host name, an archive that other
// files share), a user would not know where to look.
bool archiveWorthNaming(const std::string& fileDosName, const std::string& archiveHostName, bool joinedOthers);

}  // namespace pc
