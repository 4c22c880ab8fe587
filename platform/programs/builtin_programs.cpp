#include "platform/programs/builtin_programs.h"

#include <memory>

#include "platform/board/machine.h"
#include "platform/zip/deflate_pipeline.h"
#include "platform/host/worker_thread.h"
#include "platform/zip/deflate_read_ahead.h"
#include "platform/zip/unnamed_files_ahead.h"

namespace pc {

void installBuiltInPrograms(Machine& machine) {
  machine.programs().add("COMMAND.COM", runCommandProcessor);
  // The small files that searches report are deflated ahead of PKZIP, once it
  // has run or, for a program that archives, from the start.
  auto readAhead = std::make_shared<zip::DeflateReadAhead>(threadsToUse());
  if (machine.deflatesAhead()) readAhead->start();
  machine.dos().fileFound = [readAhead](const SharedFd& directory, const std::string& hostName,
                                        const struct stat& status) { readAhead->expect(directory, hostName, status); };
  // The archives' files without a name are made ahead too, once PKZIP has written one.
  auto unnamedFiles = std::make_shared<zip::UnnamedFilesAhead>();
  machine.programs().add("PKZIP.EXE", [readAhead, unnamedFiles](Machine& running, const std::string& tail) {
    return runZipProgram(running, tail, readAhead.get(), unnamedFiles.get());
  });
}

}  // namespace pc
