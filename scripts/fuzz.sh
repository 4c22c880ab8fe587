#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time:
#   fuzz.sh [seconds per target] [target...]
# New inputs that reach code the seed corpus in fuzz/corpus does not are merged
# into it (by edges only, so it stays small); a failing input is kept in
# build-fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
"$root/scripts/setup.sh" --tests
CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DLXORB_FUZZ=ON -DLXORB_TESTS=OFF -DLXORB_BENCH=OFF
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
artifacts="$root/build-fuzz/artifacts"
mkdir -p "$artifacts"
for name in "${targets[@]}"; do
  corpus="$root/fuzz/corpus/$name"
  scratch=$(mktemp -d)
  echo "== $name: ${seconds}s"
  "$root/build-fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
    "$scratch" "$corpus" 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|artifact_prefix)' || true
  "$root/build-fuzz/fuzz_$name" -merge=1 -use_counters=0 "$corpus" "$scratch" >/dev/null 2>&1 || true
  rm -rf "$scratch"
done
