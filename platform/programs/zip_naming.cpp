#include "platform/programs/zip_naming.h"

#include "platform/common/ascii_case.h"
#include "platform/dosfs/dos_filesystem.h"

namespace pc {

namespace {

constexpr size_t kMaxHostName = 255;

// True when the letters of `sample` are all capitals; `anyLetter` tells
// whether it has a letter at all.
bool allCapitals(const std::string& sample, bool& anyLetter) {
  bool lower = false;
  for (char c : sample) {
    if (c >= 'a' && c <= 'z') lower = true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) anyLetter = true;
  }
  return !lower;
}

}  // namespace

bool oneNamedFile(const std::vector<FileToAdd>& files, size_t fileOperands) {
  return fileOperands == 1 && files.size() == 1 && !files[0].fromPattern;
}

std::string archiveNameFor(const std::string& fileHostName, const std::string& extension) {
  size_t dot = fileHostName.rfind('.');
  bool hasExtension = dot != std::string::npos && dot != 0;
  std::string stem = hasExtension ? fileHostName.substr(0, dot) : fileHostName;
  bool anyLetter = false;
  bool capitals = hasExtension ? allCapitals(fileHostName.substr(dot + 1), anyLetter) : false;
  if (!anyLetter) capitals = allCapitals(fileHostName, anyLetter) && anyLetter;
  std::string styled = extension;
  if (!capitals)
    for (char& c : styled)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return styled.empty() ? stem : stem + "." + styled;
}

ArchiveChoice archiveToWrite(const HostLocation& archive, const std::vector<FileToAdd>& files, size_t fileOperands) {
  ArchiveChoice choice{archive.hostName};
  if (!oneNamedFile(files, fileOperands)) return choice;
  const FileToAdd& file = files[0];
  if (directoryOf(file.dosPath) != directoryOf(archive.dosPath) ||
      stemOf(nameOf(file.dosPath)) != stemOf(nameOf(archive.dosPath)))
    return choice;
  std::string ownName = archiveNameFor(file.hostName, extensionOf(nameOf(archive.dosPath)));
  if (ownName.size() <= kMaxHostName)
    choice.hostName = ownName;
  else if (archive.exists)
    choice.refused = true;
  return choice;
}

std::string entryNameOf(const std::string& hostName) {
  std::string name = hostName;
  for (char& c : name)
    if (c == '\\') c = '_';
  return name;
}

bool archiveWorthNaming(const std::string& fileDosName, const std::string& archiveHostName, bool joinedOthers) {
  return joinedOthers || asciiUpper(archiveHostName) != stemOf(fileDosName) + ".ZIP";
}

}  // namespace pc
