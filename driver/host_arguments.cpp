#include "host_arguments.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kHelp =
    "Usage: lx_orb PATTERN\n"
    "Puts each file that matches PATTERN into a ZIP archive of its own, made\n"
    "beside the file and named after it (REPORT.TXT -> REPORT.ZIP).\n"
    "\n"
    "PATTERN is one DOS file specification; * and ? are wild cards, and \"/\"\n"
    "separates directories as well as \"\\\":\n"
    "  NAME            in the current directory            lx_orb '*.TXT'\n"
    "  SUB/NAME        in SUB below the current directory  lx_orb 'docs/*.md'\n"
    "  /DIR/NAME       in DIR from the root of drive C:    lx_orb '/letters/may*.doc'\n"
    "  X:/DIR/NAME     on drive X: (DOS_DRIVE_X=/some/directory maps one)\n"
    "The directory lx_orb is started in is drive C:. Quote the pattern, or the\n"
    "shell expands it before lx_orb sees it. Esc stops the run between two files.\n"
    "\n"
    "Exit codes: 0 done (or nothing matched), 1 a file could not be archived,\n"
    "2 arguments refused, 70 error stop.\n";

constexpr const char* kVersion = "lx_orb " LXORB_VERSION "\n";

bool namesHostEntry(const std::string& argument) {
  struct stat status {};
  return ::fstatat(AT_FDCWD, argument.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::optional<int> answerHostArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::fputs(kVersion, stdout);
    return 0;
  }
  // `lx_orb *.txt` unquoted: the shell hands over the names it found instead.
  if (arguments.size() >= 2 && std::all_of(arguments.begin(), arguments.end(), namesHostEntry)) {
    std::fputs("lx_orb: the shell expanded the pattern; quote it: lx_orb '*.TXT'\n", stderr);
    return 2;
  }
  return std::nullopt;
}
