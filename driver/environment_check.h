#pragma once
// The settings of the environment that a run would pass over without a word,
// said on standard error before the run: a drive mapping that leads to no
// directory, or that names no drive it can map, a label or a printer port
// for nothing, a setting of lx_orb's own that it does not know.
#include <map>
#include <string>
#include <vector>

// One line (without "lx_orb: ") for each such setting, in the order of their names.
std::vector<std::string> unusedSettings(const std::map<std::string, std::string>& environment);
