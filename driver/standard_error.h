#pragma once
// Error messages of the driver, written to DOS handle 2 (standard error) as a
// DOS program writes them, so that standard output keeps only the progress.
#include "base/basic_text.h"

// Writes the line and a line end to standard error.
void printErrorLine(const lxorb::Text& line);
