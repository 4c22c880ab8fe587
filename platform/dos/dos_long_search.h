#pragma once
// The long-name directory searches of later DOS versions (INT 21h 714Eh find
// first, 714Fh find next, 71A1h find close): the same matches as 4Eh and 4Fh
// (the pattern against the DOS names, and against the long host names, the
// directory as it was when the search started), each found entry written to the caller's find-data record with
// its long name (the host name in code page 437) beside its short one. A
// search is kept under a handle until it is closed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/common/dos_error.h"
#include "platform/host/shared_fd.h"

namespace pc {

class Machine;

// The 318-byte find-data record, as the long-name services lay it out.
namespace find_data {
constexpr uint16_t kSize = 0x13E;
constexpr uint16_t kAttributes = 0x00;  // 32-bit
constexpr uint16_t kCreated = 0x04;     // 64-bit times, or DOS time and date in the low half
constexpr uint16_t kAccessed = 0x0C;
constexpr uint16_t kWritten = 0x14;
constexpr uint16_t kSizeHigh = 0x1C;  // 32-bit
constexpr uint16_t kSizeLow = 0x20;   // 32-bit
constexpr uint16_t kLongName = 0x2C;  // 260 bytes, ended by 0
constexpr uint16_t kLongNameSpace = 260;
constexpr uint16_t kShortName = 0x130;  // 14 bytes, ended by 0; empty when the long name is the short one
}  // namespace find_data

class LongNameSearches {
 public:
  // 714Eh: CL attributes allowed, CH attributes required, SI time format
  // (0: 64-bit, 1: DOS), DS:DX the pattern, ES:DI the record. A handle and
  // the conversion flags (bit 0: a character of the long name had no code
  // page byte and shows as '?'), or a DOS error (2, 3, 18).
  struct Found {
    DosError error = DosError::None;
    uint16_t handle = 0;
    uint16_t conversion = 0;
  };
  struct RecordAddress {
    uint16_t segment = 0, offset = 0;
  };
  Found findFirst(Machine& machine, const std::string& spec, uint8_t allowed, uint8_t required, bool dosTimes,
                  RecordAddress record);
  // 714Fh: the next entry of the search under the handle (6 for no such
  // search, 18 at its end).
  Found findNext(Machine& machine, uint16_t handle, RecordAddress record);
  // 71A1h: 0 or 6.
  DosError close(uint16_t handle);

  static constexpr size_t kMaxSearches = 64;

 private:
  struct Candidate {
    std::string dosName;
    std::string hostName;        // empty for the volume label and the built-in programs
    bool directoryLink = false;  // "." or ".."
  };
  struct Search {
    SharedFd directory;
    std::vector<Candidate> candidates;
    size_t position = 0;
    uint8_t allowed = 0, required = 0;
    bool dosTimes = true;
    int drive = 0;
  };

  // Writes the next entry the search admits to the record; false when none is left.
  bool writeNext(Machine& machine, Search& search, RecordAddress record, uint16_t& conversion);

  std::map<uint16_t, Search> searches_;
  uint16_t nextHandle_ = 1;
};

void installLongNameFindServices(Machine& machine);

}  // namespace pc
