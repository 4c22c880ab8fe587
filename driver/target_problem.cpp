#include "target_problem.h"

#include "biosutil.h"
#include "platform/guest/placement.h"

using namespace lxorb;

namespace {

// DOS's answer to a search for the target: 0, or its error. The search
// buffer is the program's own for the call; the caller's is given back.
int searchError(const Text& searchSpec) {
  int16_t dos = 0x21;
  DosRegsX dta;
  dta.ax = 0x2F00;
  CallInterruptX(dos, dta, dta);
  pc::Placement buffer(Text(43, '\0'));
  DosRegsX set;
  set.ax = 0x1A00;
  set.dx = static_cast<int16_t>(buffer.offset());
  set.ds = static_cast<int16_t>(buffer.segment());
  CallInterruptX(dos, set, set);
  pc::Placement spec(searchSpec + '\0');
  DosRegsX find;
  find.ax = 0x4E00;
  find.cx = kSearchAll;
  find.dx = static_cast<int16_t>(spec.offset());
  find.ds = static_cast<int16_t>(spec.segment());
  CallInterruptX(dos, find, find);
  DosRegsX restore;
  restore.ax = 0x1A00;
  restore.dx = dta.bx;
  restore.ds = dta.es;
  CallInterruptX(dos, restore, restore);
  return (find.flags & 1) ? static_cast<uint16_t>(find.ax) : 0;
}

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoMoreFiles = 18;

}  // namespace

TargetProblem targetProblem(const Target& target) {
  // DOS answers "path not found" for a drive that is not there too; the
  // current directory of a drive is there for every drive that is.
  Text directory = target.drivePart;
  GetCurrentDirectory(directory);
  if (directory.empty()) return TargetProblem::NoDrive;
  int error = searchError(target.searchSpec);
  // "Path not found" may be the pattern's (empty, say): the directory is
  // asked for itself.
  if (error == kPathNotFound) error = searchError(target.drivePart + target.dirPart + "*.*");
  switch (error) {
    case 0:
    case kFileNotFound:
    case kNoMoreFiles: return TargetProblem::None;
    case kPathNotFound: return TargetProblem::NoDirectory;
    default: return TargetProblem::Unreadable;
  }
}

Text targetProblemLine(TargetProblem problem, const Target& target) {
  switch (problem) {
    case TargetProblem::None: break;
    case TargetProblem::NoDrive: {
      const char letter = target.drivePart[0];
      const bool mappable = letter >= 'A' && letter <= 'Y' && letter != 'C';
      return "lx_orb: there is no drive " + target.drivePart +
             (mappable ? " (DOS_DRIVE_" + Text(1, letter) + "=DIRECTORY maps one)" : Text());
    }
    case TargetProblem::NoDirectory: return "lx_orb: there is no directory " + target.drivePart + target.dirPart;
    case TargetProblem::Unreadable:
      return "lx_orb: the directory " + target.drivePart + target.dirPart + " could not be read";
  }
  return "";
}
