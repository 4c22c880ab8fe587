#pragma once
// Why a target in which the scan found nothing gave nothing: a drive or a
// directory that is not there, or one that could not be read, as against a
// pattern that matched nothing.
#include "base/basic_text.h"
#include "target.h"

enum class TargetProblem { None, NoDrive, NoDirectory, Unreadable };

TargetProblem targetProblem(const Target& target);

// The line that tells the user of it.
lxorb::Text targetProblemLine(TargetProblem problem, const Target& target);
