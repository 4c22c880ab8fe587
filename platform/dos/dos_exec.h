#pragma once
// Running a program by its DOS path, as INT 21h 4Bh 00h does; the built-in
// programs use it without going through registers.
#include <cstdint>
#include <string>
#include "platform/common/dos_error.h"

namespace pc {

class Machine;
class Memory;

// Programs may start programs this deep; one more finds no memory (DOS error 8).
constexpr int kMaxProgramNesting = 8;

// Runs the program named by `dosPath` with its command tail (without count
// byte and carriage return) and DOS environment (0: the caller's), and waits
// for it to end. 0 when it ran (its exit code is then kept for 4Dh), else the
// DOS error: 2 no such program, 3 path not found, 5 a directory, 8 nested too
// deep, 11 a host file that is no DOS program, 15 invalid drive.
DosError executeProgram(Machine& machine, const std::string& dosPath, const std::string& tail,
                        uint16_t environmentSegment);

// The value of a variable in a DOS environment block, if it is there (the
// text after the first string that begins with exactly NAME=).
bool environmentValue(const Memory& memory, uint16_t environmentSegment, const std::string& name, std::string& value);

}  // namespace pc
