#pragma once
// The built-in programs of drive Z:. Each runs with its command tail (without
// count byte and carriage return) and returns its exit code.
#include <cstdint>
#include <string>

namespace pc {

class Machine;
namespace zip {
class DeflateReadAhead;
class UnnamedFilesAhead;
}  // namespace zip

// Puts the built-in programs into the machine's program table.
void installBuiltInPrograms(Machine& machine);

// COMMAND.COM: "/C command line" runs the first word as a program found in
// the current directory, then along PATH (.COM before .EXE), with the rest of
// the line as its tail; "Bad command or file name" when there is none.
uint8_t runCommandProcessor(Machine& machine, const std::string& tail);

// PKZIP.EXE: "zipfile file..." adds the files to the archive (see zip_program.cpp),
// taking the small files that `readAhead` deflated ahead of it and the files
// without a name that `unnamedFiles` made ahead to write archives to.
uint8_t runZipProgram(Machine& machine, const std::string& tail, zip::DeflateReadAhead* readAhead = nullptr,
                      zip::UnnamedFilesAhead* unnamedFiles = nullptr);

}  // namespace pc
