#!/usr/bin/env bash
# Builds lx_orb (installing what is missing) and runs it in the current
# directory, which becomes drive C:. Quote patterns: run.sh '*.TXT'
# Only lx_orb is built; nothing is said when it is up to date.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
"$root/scripts/setup.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run.sh: configuring $build and building lx_orb for the first time (about a minute)" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
if ! cmake --build "$build" --target lx_orb -j "${JOBS:-$(nproc)}" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep -q 'Linking' "$log" && echo "run.sh: built $build/lx_orb" >&2
exec "$build/lx_orb" "$@"
