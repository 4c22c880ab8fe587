#!/usr/bin/env bash
# Builds and runs every test: a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

"$root/scripts/build.sh" build
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

"$root/scripts/build.sh" build-asan -DLXORB_SANITIZE=ON -DLXORB_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")

# The fuzz targets, once over their seed corpus (the long runs: scripts/fuzz.sh).
CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DLXORB_FUZZ=ON -DLXORB_TESTS=OFF -DLXORB_BENCH=OFF
(cd "$root/build-fuzz" && ctest --output-on-failure -j "$jobs")
