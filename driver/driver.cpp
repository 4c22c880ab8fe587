#include "driver.h"

#include "biosutil.h"
#include "platform/guest/pc.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

void printLine(const Text& line) { pc::console::print(line, true); }

}  // namespace

int runDriver() {
  Text currentDrive;
  GetCurrentDrive(currentDrive);
  Text currentDirectory;
  GetCurrentDirectory(currentDirectory);
  long slash = text::find(currentDirectory, "\\");
  Text currentPath = slash == 0 ? Text() : text::mid(currentDirectory, slash);

  Text argument = readArgument();
  Target target;
  if (!argument.empty()) target = splitArgument(argument, currentDrive, currentPath);

  pc::console::setColours(colour::kYellow, colour::kBlack);
  printLine("LX_ORB  -  puts each matching file into a ZIP archive of its own");
  printLine("Each archive is named after its file and made beside it; Esc stops between two files.");
  if (argument.empty()) {
    pc::console::print("USAGE:  LX_ORB <Filename.ext>");
    printLine(" Wild Cards (*) ok");
    pc::console::setColours(colour::kWhite, colour::kBlack);
    return 0;
  }
  printLine("Processing specified directory");
  pc::console::setColours(colour::kWhite, colour::kBlack);
  RunOutcome outcome = runArchiving(target);
  return outcome.failed > 0 ? kSomeFailed : outcome.stopped ? kStoppedByEsc : 0;
}
