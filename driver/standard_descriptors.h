#pragma once
// Standard input, output and error as the program finds them. One that is
// closed would be taken by the first file the program opens (an archive,
// say), and what is written to it would go into that file: each closed one
// is opened on /dev/null instead, and a closed standard output is reported
// as output that could not be written.
#include <string>

// Opens /dev/null on each closed standard descriptor; true when standard
// output was closed.
bool occupyClosedStandardDescriptors();

// "lx_orb: standard output: <why>" on standard error.
void tellOfUnwritableOutput(int error);

// The exit code of a run whose output could not be written.
constexpr int kOutputFailed = 1;
