#pragma once
// The errors the DOS kernel answers with (AX, with carry set), and the one
// text of each.
#include <cstdint>
#include <string>

namespace pc {

enum class DosError : uint16_t {
  None = 0,
  InvalidFunction = 1,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  NotEnoughMemory = 8,
  BadEnvironment = 10,
  BadFormat = 11,
  InvalidAccess = 12,
  InvalidDrive = 15,
  CurrentDirectory = 16,
  NotSameDevice = 17,
  NoMoreFiles = 18,
  WriteProtected = 19,
  BadLength = 24,
  NoLongNameFunction = 0x7100,  // AX as DOS answers a long-name function it lacks
  NoFatFunction = 0x7300,       // and a function of the large-disk group
};

// What the error says, in lower case ("file not found"); "DOS error N" for a
// number outside the list.
std::string dosErrorText(DosError error);

}  // namespace pc
