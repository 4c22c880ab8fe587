#pragma once
// Find first / find next over the DOS view of a directory. A search lists the
// names that match its pattern when it starts (a snapshot, in DOS name order;
// a long host name matches by itself too, see dos_names::SearchPattern);
// each entry's attributes, time and size are read when the search reaches it.
// The caller's DTA holds what DOS keeps there: the drive, the pattern, the
// search attribute, and here the search's number and its position, so the
// search survives the buffer moving, and many searches run side by side.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dosfs/dos_attributes.h"
#include "platform/host/shared_fd.h"
#include "platform/common/dos_error.h"

namespace pc {

class Machine;
class Memory;

// The 43-byte DTA of a search, as DOS lays it out.
namespace dta {
constexpr uint16_t kSize = 43;
constexpr uint16_t kDrive = 0;    // drive number + 1
constexpr uint16_t kPattern = 1;  // 11 bytes, the pattern template
constexpr uint16_t kSearchAttribute = 12;
constexpr uint16_t kSearchId = 13;  // 32-bit
constexpr uint16_t kPosition = 17;  // 32-bit, the next candidate
constexpr uint16_t kAttribute = 21;
constexpr uint16_t kTime = 22;
constexpr uint16_t kDate = 24;
constexpr uint16_t kSize32 = 26;
constexpr uint16_t kName = 30;  // 13 bytes, ended by 0
}  // namespace dta

struct FoundEntry {
  uint8_t attributes = 0;
  DosTimestamp stamp;
  uint32_t size = 0;
  std::string name;
};

class DosSearches {
 public:
  // 4Eh: CX attributes, DS:DX pattern. 0 or a DOS error (2, 3).
  DosError findFirst(Machine& machine, const std::string& spec, uint8_t attributes);
  // 4Fh: continues the search whose state is in the DTA. 0 or 18.
  DosError findNext(Machine& machine);

  // Searches kept at most; the oldest beyond it is forgotten (its find next
  // then ends the search).
  static constexpr size_t kMaxSearches = 64;

 private:
  struct Candidate {
    enum class Kind { Label, Self, Parent, HostEntry, Program } kind;
    std::string dosName;
    std::string hostName;
  };
  struct Search {
    SharedFd directory;  // invalid on the built-in drive
    std::vector<Candidate> candidates;
    std::string pattern;
    uint8_t attributes = 0;
    int drive = 0;
  };

  // The first candidate from `position` on that the search attribute admits;
  // false when none is left.
  bool advance(Machine& machine, Search& search, uint32_t& position, FoundEntry& found);
  void writeDta(Machine& machine, uint32_t id, const Search& search, uint32_t nextPosition, const FoundEntry& found);

  std::map<uint32_t, Search> searches_;
  uint32_t nextId_ = 1;
};

}  // namespace pc
