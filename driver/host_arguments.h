#pragma once
// What the host command line asks before the machine starts: --help and
// --version, as Linux programs answer them, and a pattern that the shell
// expanded before lx_orb could see it.
#include <optional>
#include <string>
#include <vector>

// The exit code when the arguments (as the host gives them) are answered
// here, or nothing when the driver is to run with them.
std::optional<int> answerHostArguments(const std::vector<std::string>& arguments);
