#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and uses the package there as
# a program outside the tree does: the installed headers are the public face
# and nothing else, each compiles on its own in C++17 and C++20, a program
# with global names of its own (key, text, box, colour, Text, DirEntry,
# FileTable) builds in both with find_package, beside the examples, and with
# pkg-config, and every one of them runs. install_check.sh BUILD_DIR (a tree
# of static or of shared libraries)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_check.sh ($1): $2" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for installed in bin/lx_orb bin/browse share/man/man1/lx_orb.1 share/doc/lx_orb/reference/index.html \
  share/doc/lx_orb/screen-guide.md; do
  [ -e "$prefix/$installed" ] || fail "$1" "$installed is not installed"
done
warnings=$(groff -man -ww -z "$prefix/share/man/man1/lx_orb.1" 2>&1)
[ -z "$warnings" ] || fail "$1" "the manual page has faults: $warnings"
# The installed program runs from the prefix (shared libraries found), and its
# version is the manual page's.
version=$("$prefix/bin/lx_orb" --version) || fail "$1" "the installed lx_orb does not start"
grep -qF "\"$version\"" "$prefix/share/man/man1/lx_orb.1" || fail "$1" "the manual page is not of $version"

# The libraries: three, and a shared one is named by the project's version,
# with the major number in its SONAME.
pcdir=$(dirname "$(find "$prefix" -name lxorb.pc)")
libdir=$(dirname "$pcdir")
libraries=$(cd "$libdir" && ls liblxorb-* | sed 's/\.\(a\|so.*\)$//' | sort -u | tr '\n' ' ')
[ "$libraries" = "liblxorb-biosutil liblxorb-pc liblxorb-scrnutil " ] || fail "$1" "the libraries are $libraries"
for shared in "$libdir"/liblxorb-*.so; do
  [ -e "$shared" ] || continue
  file=$(basename "$(readlink -f "$shared")")  # liblxorb-pc.so.1.0.0
  number=${file#*.so.}
  [[ "$version" == *" $number" ]] || fail "$1" "$file is not of version $version"
  soname=$(readelf -d "$shared" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$(basename "$shared").${number%%.*}" ] || fail "$1" "$file has the SONAME '$soname'"
done

# The headers: the public face, each compiling alone with nothing else on the
# include path.
include=$prefix/include/lxorb
headers=$(cd "$include" && find . -name '*.h' -printf '%P\n' | sort | tr '\n' ' ')
expected="base/basic_text.h base/bit_conversions.h base/interrupt_calls.h biosutil.h platform/common/error_stop.h scrnutil.h virtual_pc.h "
[ "$headers" = "$expected" ] || fail "$1" "the installed headers are $headers"
for standard in 17 20; do
  # shellcheck disable=SC2086  # one header a word
  printf '%s\n' $headers | xargs -P "${JOBS:-$(nproc)}" -I{} sh -c \
    'printf "#include \"%s\"\n" "$1" | c++ -std=c++$2 -Wall -Wextra -Wshadow -Werror -fsyntax-only -I"$3" -x c++ - ||
       { echo "$1" >&2; exit 255; }' \
    sh {} "$standard" "$include" || fail "$1" "an installed header does not compile on its own in C++$standard"
done

# A program with global names of its own, on a headless machine: a routine of
# each library, a key typed for a prompt, the screen read back.
cat >"$prefix/global_names.cpp" <<'PROGRAM'
#include <cstdio>

#include "biosutil.h"
#include "scrnutil.h"
#include "virtual_pc.h"

int key = 1, text = 2, box = 3, colour = 4, separator = 5, pc = 6;
struct Text {
  int value;
};
struct DirEntry {
  int value;
};
struct FileTable {
  int value;
};

int main() {
  lxorb::VirtualPc virtualPc;
  lxorb::Text version, drive, answer;
  lxorb::GetDosVersion(version);
  lxorb::GetCurrentDrive(drive);
  lxorb::DrawBox(1, 1, 3, 10, lxorb::box::kDouble, lxorb::colour::kWhite, lxorb::colour::kBlack, "");
  virtualPc.type("y");
  int16_t column = 0;
  lxorb::PromptKey(5, column, lxorb::colour::kWhite, lxorb::colour::kBlack, "Go on?", answer);
  Text own{key + text + box + colour + separator + pc};
  std::printf("%s %s %s %s %d\n", version.c_str(), drive.c_str(), lxorb::toUtf8(virtualPc.screenRow(1).substr(0, 1)).c_str(),
              answer.c_str(), own.value + DirEntry{0}.value + FileTable{0}.value);
}
PROGRAM
expected_answer="5.0 C: ╔ y 21"

# With find_package: the program and the examples, as one project of a user's,
# in C++17 and in C++20.
mkdir -p "$prefix/user"
cat >"$prefix/user/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.25)
project(lxorb_user LANGUAGES CXX)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
find_package(lxorb 1.0 REQUIRED)
add_executable(global_names ../global_names.cpp)
target_compile_options(global_names PRIVATE -Wall -Wextra -Wshadow -Werror)
target_link_libraries(global_names PRIVATE lxorb::biosutil lxorb::scrnutil)
add_subdirectory("$root/examples" examples)
PROJECT
for standard in 17 20; do
  user=$prefix/user-build-$standard
  cmake -S "$prefix/user" -B "$user" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_STANDARD=$standard >/dev/null
  cmake --build "$user" -j "${JOBS:-$(nproc)}" -- --no-print-directory >/dev/null ||
    fail "$1" "the program of a user's does not build with find_package in C++$standard"
  answer=$(cd "$prefix" && "$user/global_names") || fail "$1" "the program built with find_package does not run"
  [ "$answer" = "$expected_answer" ] || fail "$1" "the program built with find_package answered '$answer'"
  for example in pick_a_file contact_card view_a_file; do
    "$user/examples/$example" --help | grep -q "^usage: $example" || fail "$1" "the example $example does not start"
  done
done

# With pkg-config: one compile line, in C++17 and in C++20. Shared libraries
# in a prefix of one's own are found through LD_LIBRARY_PATH, or through the
# RPATH the link gives the program.
export PKG_CONFIG_PATH=$pcdir
[ "$(pkg-config --variable=cxx_standard lxorb)" = 17 ] || fail "$1" "lxorb.pc does not say the standard it needs"
lib=$(pkg-config --variable=libdir lxorb)
for standard in 17 20; do
  program=$prefix/global_names_$standard
  # shellcheck disable=SC2046  # the flags are words
  c++ -std=c++$standard -Wall -Wextra -Wshadow -Werror -o "$program" "$prefix/global_names.cpp" $(pkg-config --cflags --libs lxorb) ||
    fail "$1" "the program does not build with pkg-config in C++$standard"
  answer=$(cd "$prefix" && LD_LIBRARY_PATH=$lib "$program") || fail "$1" "the program built with pkg-config does not run"
  [ "$answer" = "$expected_answer" ] || fail "$1" "the program built with pkg-config answered '$answer'"
done
# shellcheck disable=SC2046
c++ -o "$prefix/global_names_rpath" "$prefix/global_names.cpp" $(pkg-config --cflags --libs lxorb) -Wl,-rpath,"$lib"
answer=$(cd "$prefix" && env -u LD_LIBRARY_PATH "$prefix/global_names_rpath") || fail "$1" "the program linked with an RPATH does not run"
[ "$answer" = "$expected_answer" ] || fail "$1" "the program linked with an RPATH answered '$answer'"
