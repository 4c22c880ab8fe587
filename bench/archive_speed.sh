#!/usr/bin/env bash
# Archiving speed on real files of the system, side by side in one run:
#   - lx_orb (all threads, and on one thread for the large files);
#   - a shell loop that runs Info-ZIP's zip -q -j -6 once per file;
#   - the floor: the same bytes deflated by libdeflate at level 6 in one
#     process on one thread (bench_deflate_floor), reading excluded.
# The sets, copied into a scratch directory under the names F001.DAT, ...:
#   small  255 headers and documents of 1 to 64 KiB from /usr/include and
#          /usr/share/doc, taken at even steps from their sorted list;
#   large  8 files of 16 to 64 MB: compilers, libraries, ICU's data and a
#          Java module (compressed data), the first 8 of a fixed list that
#          exist, else the first large files of /usr/lib and /usr/bin;
#   huge   1 GiB: the first 1 GiB of a tar of /usr/lib.
# Each is timed best of five rounds (large: three, huge: one), the four taking
# turns in each round, on fresh copies of the files; peak memory is lx_orb's
# maximum resident set size (/usr/bin/time -v).
#   bench/archive_speed.sh [build directory] [small|large|huge|all]   (default: build all)
set -euo pipefail
export LC_NUMERIC=C  # EPOCHREALTIME and awk with a decimal point
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sets=${2:-all}
lxorb=$build/lx_orb
floor=$build/bench_deflate_floor
for tool in "$lxorb" "$floor"; do
  [ -x "$tool" ] || { echo "archive_speed: $tool is missing; build first (scripts/build.sh build)" >&2; exit 1; }
done
command -v zip >/dev/null || { echo "archive_speed: Info-ZIP zip is missing (scripts/setup.sh)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "archive_speed: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lx_orb_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

make_small() {  # directory
  mkdir -p "$1"
  local list; list=$(find /usr/include /usr/share/doc -type f -size +1k -size -65k 2>/dev/null | LC_ALL=C sort)
  local total; total=$(wc -l <<<"$list")
  [ "$total" -ge 255 ] || { echo "archive_speed: fewer than 255 small files found" >&2; exit 1; }
  awk -v total="$total" 'BEGIN { for (i = 0; i < 255; ++i) picked[int(i * total / 255) + 1] = 1 } picked[NR]' <<<"$list" |
    awk '{ printf "%s\t%03d\n", $0, NR }' | while IFS=$'\t' read -r file number; do cp "$file" "$1/F$number.DAT"; done
}

make_large() {  # directory
  mkdir -p "$1"
  local candidates=(
    /usr/lib/gcc/x86_64-linux-gnu/12/cc1plus
    /usr/lib/gcc/x86_64-linux-gnu/12/lto1
    /usr/lib/llvm-14/lib/libclang-cpp.so.14
    /usr/lib/x86_64-linux-gnu/libclang-14.so.14.0.6
    /usr/lib/x86_64-linux-gnu/libicudata.so.72.1
    /usr/lib/x86_64-linux-gnu/libz3.so.4
    /usr/lib/jvm/java-17-openjdk-amd64/jmods/java.base.jmod
    /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
  )
  local found=()
  for file in "${candidates[@]}" $(find /usr/lib /usr/bin -type f -size +16M -size -64M 2>/dev/null | LC_ALL=C sort); do
    [ ${#found[@]} -lt 8 ] || break
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    local size; size=$(stat -c %s "$file")
    [ "$size" -ge 16000000 ] && [ "$size" -le 64000000 ] || continue
    found+=("$file")
  done
  [ ${#found[@]} -eq 8 ] || { echo "archive_speed: fewer than 8 large files found" >&2; exit 1; }
  local number=0
  for file in "${found[@]}"; do
    number=$((number + 1))
    cp "$file" "$1/$(printf 'F%03d.DAT' "$number")"
    echo "  large set: $file" >&2
  done
}

make_huge() {  # directory
  mkdir -p "$1"
  (tar cf - -C / usr/lib 2>/dev/null || true) | head -c $((1 << 30)) >"$1/F001.DAT"
  [ "$(stat -c %s "$1/F001.DAT")" -eq $((1 << 30)) ] || { echo "archive_speed: /usr/lib holds less than 1 GiB" >&2; exit 1; }
}

seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
smaller() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

# Runs `command` once in a fresh copy of the set and prints its seconds; the
# run's files stay in $work/run. The clock is read by the shell itself, so
# that no process but the command's own is timed.
timed() {  # set command...
  local set=$1; shift
  rm -rf "$work/run"; cp -r "$work/$set" "$work/run"; sync
  cd "$work/run"
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  cd "$root"
  seconds_between "$start" "$end"
}

lxorb_run() { "$lxorb" '*.DAT' >/dev/null </dev/null; }
lxorb_one_thread() { LX_ORB_THREADS=1 "$lxorb" '*.DAT' >/dev/null </dev/null; }
zip_loop() { for f in *.DAT; do zip -q -j -6 "${f%.DAT}.zip" "$f"; done; }
peak_memory() {  # set: lx_orb's maximum resident set size in MiB
  rm -rf "$work/run"; cp -r "$work/$1" "$work/run"
  (cd "$work/run" && /usr/bin/time -v "$lxorb" '*.DAT' 2>&1 >/dev/null </dev/null) |
    awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }'
}

printf '%-22s %9s %9s %9s %9s %11s %11s %13s %13s %8s %9s\n' set lx_orb "1 thread" "zip loop" floor \
  "loop/lx_orb" "lx_orb/floor" "lx_orb bytes" "zip bytes" size "peak MiB"
report() {  # set label runs
  local set=$1 label=$2 runs=$3
  local lx= one= zipped= fl= lxorb_bytes zip_bytes peak
  # Side by side: each round runs every contender once, and each keeps its
  # best, so that a slower or faster moment of the machine falls on all.
  for ((round = 0; round < runs; ++round)); do
    lx=$(smaller "$(timed "$set" lxorb_run)" "$lx"); lxorb_bytes=$(cat "$work"/run/*.ZIP | wc -c)
    one=$(smaller "$(timed "$set" lxorb_one_thread)" "$one")
    zipped=$(smaller "$(timed "$set" zip_loop)" "$zipped"); zip_bytes=$(cat "$work"/run/*.zip | wc -c)
    fl=$(smaller "$("$floor" "$work/$set"/*.DAT | awk '{ print $1 }')" "$fl")
  done
  peak=$(peak_memory "$set")
  printf '%-22s %8ss %8ss %8ss %8ss %10sx %11sx %13s %13s %8s %9s\n' "$label" "$lx" "$one" "$zipped" "$fl" \
    "$(awk -v z="$zipped" -v l="$lx" 'BEGIN { printf "%.2f", z / l }')" \
    "$(awk -v f="$fl" -v l="$lx" 'BEGIN { printf "%.2f", l / f }')" \
    "$lxorb_bytes" "$zip_bytes" "$(awk -v a="$lxorb_bytes" -v b="$zip_bytes" 'BEGIN { printf "%+.2f%%", (a - b) * 100 / b }')" \
    "$peak"
  awk -v z="$zipped" -v one="$one" 'BEGIN { printf "  one thread: %.2fx faster than the zip loop\n", z / one }'
}
case $sets in small | all) make_small "$work/small"; report small "255 small, $(du -sh "$work/small" | cut -f1)" 5 ;; esac
case $sets in large | all) make_large "$work/large"; report large "8 large, $(du -sh "$work/large" | cut -f1)" 3 ;; esac
case $sets in huge | all) make_huge "$work/huge"; report huge "1 GiB tar of /usr/lib" 1 ;; esac
