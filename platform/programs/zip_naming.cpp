/*
 * Works out names by string handling alone, without touching the disk. A run's archive keeps the
 * host name it was located under, unless one plainly named file shares its directory and DOS stem;
 * then the name is rebuilt from the file's host name. Entry names are escaped separately, and a
 * last check compares DOS name and archive name to decide whether the archive gets mentioned.
 */
#include "platform/programs/zip_naming.h"

#include <string_view>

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
  // The size test comes before files[0], so an empty list is safe to pass; archiveToWrite relies
  // on this for its own files[0].
  return fileOperands == 1 && files.size() == 1 && !files[0].fromPattern;
}

std::string archiveNameFor(const std::string& fileHostName, const std::string& extension) {
  size_t dot = fileHostName.rfind('.');
  // A leading dot starts no extension, so ".profile" is all stem.
  bool hasExtension = dot != std::string::npos && dot != 0;
  std::string stem = hasExtension ? fileHostName.substr(0, dot) : fileHostName;
  bool anyLetter = false;
  bool capitals = hasExtension ? allCapitals(fileHostName.substr(dot + 1), anyLetter) : false;
  // Without a letter in the extension the whole name decides: "README" gives "README.ZIP",
  // "Data.123" gives "Data.zip".
  if (!anyLetter) capitals = allCapitals(fileHostName, anyLetter) && anyLetter;
  std::string styled = extension;
  if (!capitals)
    for (char& c : styled)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return styled.empty() ? stem : stem + "." + styled;
}

std::string archiveToWrite(const HostLocation& archive, const std::vector<FileToAdd>& files, size_t fileOperands) {
  if (!oneNamedFile(files, fileOperands)) return archive.hostName;
  const FileToAdd& file = files[0];
  if (directoryOf(file.dosPath) != directoryOf(archive.dosPath) ||
      stemOf(nameOf(file.dosPath)) != stemOf(nameOf(archive.dosPath)))
    return archive.hostName;
  const std::string extension = extensionOf(nameOf(archive.dosPath));
  std::string ownName = archiveNameFor(file.hostName, extension);
  if (ownName.size() <= kMaxHostName) return ownName;
  const size_t extensionSize = extension.empty() ? 0 : extension.size() + 1;  // with its dot
  // With "ZIP" this keeps 251 bytes, or fewer where byte 251 continues a UTF-8 character.
  size_t keep = kMaxHostName - extensionSize;
  while (keep > 0 && (static_cast<unsigned char>(ownName[keep]) & 0xC0) == 0x80) --keep;  // not inside a character
  return ownName.substr(0, keep) + ownName.substr(ownName.size() - extensionSize);
}

std::string entryNameOf(const std::string& hostName) {
  std::string name;
  for (size_t i = 0; i < hostName.size(); ++i) {
    const std::string_view next = std::string_view(hostName).substr(i + 1, 2);
    if (hostName[i] == '\\')
      name += "%5C";
    else if (hostName[i] == '%' && (next == "5C" || next == "25"))
      name += "%25";
    else
      name += hostName[i];
  }
  return name;
}

bool archiveWorthNaming(const std::string& fileDosName, const std::string& archiveHostName, bool joinedOthers) {
  // Ignoring case, "Report.zip" for REPORT.TXT needs no mention.
  return joinedOthers || asciiUpper(archiveHostName) != stemOf(fileDosName) + ".ZIP";
}

}  // namespace pc
