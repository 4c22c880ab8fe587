#pragma once
// The BIOS service groups; the machine installs each at start.
namespace pc {

class Machine;

void installVideoBios(Machine& machine);      // INT 10h
void installMachineBios(Machine& machine);    // INT 05h, 11h, 12h, 17h
void installMouseServices(Machine& machine);  // INT 33h, the mouse driver

}  // namespace pc
