#pragma once
// The INT 21h service groups of the DOS kernel; the machine installs each at start.
namespace pc {

class Machine;

void installDosCoreServices(Machine& machine);  // 0Eh, 19h, 1Ah, 2Fh, 47h, 62h
void installDosFileServices(Machine& machine);  // find, attributes, directories, delete, file reading
void installDosDiskServices(Machine& machine);  // 1Ch, 30h, 36h, 2Eh, 54h, 7303h
void installDosExecServices(Machine& machine);  // 4Bh, 4Dh

}  // namespace pc
