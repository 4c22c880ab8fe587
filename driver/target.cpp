#include "target.h"

#include "biosutil.h"
#include "platform/guest/pc.h"

using namespace lxorb;

namespace {

// The directory part of a path from the root: ends in exactly one "\".
Text withClosingBackslash(const Text& path) {
  if (!path.empty() && path.back() == '\\') return path;
  return path + "\\";
}

// The current directory of a drive as a path from the root ("\" at the root).
Text currentPathOf(const Text& drive) {
  Text full = drive;
  GetCurrentDirectory(full);
  long at = text::find(full, "\\");
  return at == 0 ? Text("\\") : text::mid(full, at);
}

// DOS takes "/" for a separator as well as "\\"; the target is built with "\\"
// alone, so that the archiver's operands name the same directory.
Text withBackslashes(Text path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

uint16_t programSegmentPrefix() {
  int16_t intNo = 0x21;
  DosRegs regs;
  regs.ax = 0x6200;
  CallInterrupt(intNo, regs, regs);
  return static_cast<uint16_t>(regs.bx);
}

Text readArgument() {
  uint16_t psp = programSegmentPrefix();
  int length = pc::peek(psp, 0x80);
  Text tail;
  for (int i = 0; i < length; ++i) {
    char c = static_cast<char>(pc::peek(psp, static_cast<uint16_t>(0x81 + i)));
    if (c == '\r' || c == '\0') break;
    tail += c;
  }
  return text::upper(text::trimLeft(tail));
}

Target splitArgument(const Text& typed, const Text& currentDrive, const Text& currentPath) {
  Target target;
  const Text argument = withBackslashes(typed);
  Text rest = argument;
  long colon = text::find(argument, ":");
  bool driveGiven = colon != 0;
  if (driveGiven) {
    // The two characters that end with the first ":"; a ":" in front is an
    // invalid argument (a substring from position 0), told in the user's terms.
    if (colon == 1) lxorb::errorStop(lxorb::StopKind::InvalidArgument, typed + " has no drive letter before its \":\"");
    target.drivePart = text::mid(argument, colon - 1, 2);
    rest = text::mid(argument, colon + 1);
  } else {
    target.drivePart = currentDrive;
  }

  long lastSlash = 0;
  for (long at = text::find(rest, "\\"); at != 0; at = text::find(at + 1, rest, "\\")) lastSlash = at;

  if (!rest.empty() && rest[0] == '\\') {
    // \NAME, \DIR\NAME and deeper: the directory through the last "\".
    target.dirPart = text::left(rest, lastSlash);
    target.specPart = text::mid(rest, lastSlash + 1);
  } else {
    // NAME, SUB\NAME, A:NAME: below the current directory of the drive.
    Text base = driveGiven ? currentPathOf(target.drivePart) : currentPath;
    Text below = lastSlash == 0 ? Text() : text::left(rest, lastSlash);
    target.dirPart = withClosingBackslash(withClosingBackslash(base.empty() ? Text("\\") : base) + below);
    target.specPart = lastSlash == 0 ? rest : text::mid(rest, lastSlash + 1);
  }
  target.searchSpec = target.drivePart + target.dirPart + target.specPart;
  return target;
}
