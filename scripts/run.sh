#!/usr/bin/env bash
# Builds lx_orb (installing the packages it needs that are missing) and runs
# it in the current directory, which becomes drive C:. Quote patterns:
# run.sh '*.TXT'. Only lx_orb is built, on JOBS parallel jobs (one per
# processor when unset); nothing is said when it is up to date. A tree
# configured here leaves the tests and benchmarks out (the test command
# turns them on).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
"$root/scripts/setup.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run.sh: configuring $build and building lx_orb for the first time (about a minute)" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLXORB_TESTS=OFF -DLXORB_BENCH=OFF >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
fi
if ! cmake --build "$build" --target lx_orb -j "${JOBS:-$(nproc)}" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep -q 'Linking' "$log" && echo "run.sh: built $build/lx_orb" >&2
exec "$build/lx_orb" "$@"
