#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and uses the package there as
# a program outside the tree does: each installed header compiles on its own,
# the example builds as a CMake project of its own and starts, and a program
# of one file builds with pkg-config and runs. install_check.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_check.sh ($1): $2" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for installed in bin/lx_orb bin/browse share/man/man1/lx_orb.1; do
  [ -e "$prefix/$installed" ] || fail "$1" "$installed is not installed"
done
warnings=$(groff -man -ww -z "$prefix/share/man/man1/lx_orb.1" 2>&1)
[ -z "$warnings" ] || fail "$1" "the manual page has faults: $warnings"
# The installed program runs from the prefix (shared libraries found), and its
# version is the manual page's.
version=$("$prefix/bin/lx_orb" --version) || fail "$1" "the installed lx_orb does not start"
grep -qF "\"$version\"" "$prefix/share/man/man1/lx_orb.1" || fail "$1" "the manual page is not of $version"

# Only the installed headers on the include path: one that includes a header
# left out of the installation fails here.
include=$prefix/include/lxorb
(cd "$include" && find . -name '*.h' -printf '%P\n') |
  xargs -P "${JOBS:-$(nproc)}" -I{} sh -c \
    'echo "#include \"{}\"" | c++ -std=c++20 -Wall -Wextra -fsyntax-only -I"$1" -x c++ - || { echo "{}" >&2; exit 255; }' \
    sh "$include" || fail "$1" "an installed header does not compile on its own"

cmake -S "$root/examples" -B "$prefix/example-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/example-build" -- --no-print-directory >/dev/null
"$prefix/example-build/pick_a_file" --help | grep -q '^usage: pick_a_file' || fail "$1" "the example does not start"

# A program of one file: a headless machine, a routine of each library.
cat >"$prefix/one_file.cpp" <<'PROGRAM'
#include <cstdio>

#include "biosutil.h"
#include "platform/machine/machine_assembly.h"
#include "platform/guest/pc.h"
#include "scrnutil.h"

using namespace lxorb;

int main() {
  pc::AssembledMachine machine{pc::MachineConfig{}};
  Text version, drive;
  GetDosVersion(version);
  GetCurrentDrive(drive);
  DrawBox(1, 1, 3, 10, box::kDouble, colour::kWhite, colour::kBlack, "");
  std::printf("%s %s %d\n", version.c_str(), drive.c_str(), pc::console::characterAt(1, 1));
}
PROGRAM
pc_file=$(find "$prefix" -name lxorb.pc)
export PKG_CONFIG_PATH=${pc_file%/lxorb.pc}
# shellcheck disable=SC2046  # the flags are words
c++ -std=c++20 -o "$prefix/one_file" "$prefix/one_file.cpp" $(pkg-config --cflags --libs lxorb)
# Shared libraries in a prefix of their own are found through LD_LIBRARY_PATH.
answer=$(cd "$prefix" && LD_LIBRARY_PATH=$(pkg-config --variable=libdir lxorb) ./one_file)
[ "$answer" = "5.0 C: 201" ] || fail "$1" "the program of one file answered '$answer'"
