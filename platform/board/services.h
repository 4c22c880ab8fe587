#pragma once
// The service groups of the virtual PC; the machine installs each at start.
namespace pc {

class Machine;

void installDosCoreServices(Machine& machine);   // 0Eh, 19h, 1Ah, 2Fh, 47h, 62h
void installDosFileServices(Machine& machine);   // find, attributes, directories, delete, file reading
void installDosDiskServices(Machine& machine);   // 1Ch, 30h, 36h, 2Eh, 54h
void installDosExecServices(Machine& machine);   // 4Bh, 4Dh
void installVideoBios(Machine& machine);         // INT 10h
void installMachineBios(Machine& machine);       // INT 05h, 11h, 12h, 17h
void installBuiltInPrograms(Machine& machine);   // COMMAND.COM, PKZIP.EXE

}  // namespace pc
