#include "platform/dos/dos_search_start.h"

#include "platform/dosfs/dos_attributes.h"

namespace pc {

bool searchAdmits(uint8_t entryAttributes, uint8_t searchAttributes) {
  constexpr uint8_t kOnlyWhenAsked = dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kDirectory;
  return (entryAttributes & kOnlyWhenAsked & ~searchAttributes) == 0;
}

DosError startSearch(DosFileSystem& fs, const std::string& spec, SearchStart& start) {
  DosPath& path = start.path;
  if (DosError error = fs.parse(spec, LastComponent::Pattern, path); error != DosError::None)
    return error == DosError::FileNotFound ? DosError::FileNotFound : DosError::PathNotFound;
  if (path.trailingSeparator) return DosError::PathNotFound;
  if (path.components.empty()) return DosError::FileNotFound;
  start.pattern = dos_names::SearchPattern::of(path.components.back());
  if (!start.pattern) return DosError::FileNotFound;
  start.drive = fs.drive(path);
  start.atRoot = path.components.size() == 1;
  if (start.drive->builtIn) return start.atRoot ? DosError::None : DosError::PathNotFound;
  DosError error = fs.openDirectory(path, path.components.size() - 1, start.directory);
  if (error != DosError::None) return error == DosError::AccessDenied ? error : DosError::PathNotFound;
  return DosError::None;
}

}  // namespace pc
