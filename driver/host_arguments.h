#pragma once
// What the host command line asks before the machine starts, as Linux
// programs answer it: -h/--help and -V/--version, "--" to end the options,
// an unknown option refused, and at most one pattern (a second one, or a
// pattern that the shell expanded before lx_orb could see it, is refused).
#include <optional>
#include <string>
#include <vector>

struct HostArguments {
  std::optional<int> answered;  // the exit code, when the arguments were answered here
  std::string pattern;          // the one pattern as the host gave it (UTF-8); empty for none
};

// The exit code for arguments refused before the run.
constexpr int kArgumentsRefused = 2;

// Reads the arguments as the host gives them (without the program's name);
// what is answered or refused is said on standard output or standard error.
HostArguments readHostArguments(const std::vector<std::string>& arguments);

// The text in single quotes, as a shell reads it back.
std::string shellQuoted(const std::string& text);
