#!/usr/bin/env bash
# Archiving speed on real files of the system, lx_orb beside its peers in one
# run, each figure a ratio taken in the same rounds so that the machine's
# drift falls on all of them alike.
#
# The sets (copied into a scratch directory as F001.DAT, ...):
#   small    255 headers and documents of 1 to 64 KiB from /usr/include and
#            /usr/share/doc, taken at even steps from their sorted list;
#   large    8 files of 16 to 64 MB: compilers, libraries, ICU's data and a
#            Java module (compressed data), the first 8 of a fixed list that
#            exist, else the first large files of /usr/lib and /usr/bin;
#   huge     one file of 512 MiB: the first 512 MiB of a tar of /usr/lib.
# On each: lx_orb (all threads, and one), a shell loop of Info-ZIP's
# zip -q -j -6 per file, pigz -6 -p <cores> per file, 7-Zip's zip (deflate at
# -mx=5, its normal) per file, and the floor: the same bytes deflated by
# libdeflate at level 6 in one process on one thread (bench_deflate_floor,
# reading excluded), beside which lx_orb is given against the floor divided
# by the cores. Best of five rounds (large: three, huge: one), the contenders
# taking turns in each round on fresh copies; peak memory is lx_orb's maximum
# resident set size (/usr/bin/time -v).
#
# The runs after the first:
#   update   bench/archive_update.sh: one small entry replaced in an archive
#            of 1 GiB beside zip, and a second run over 1,000 headers,
#            unchanged and touched, beside a loop of zip -u;
#   leftout  one header beside 1,000 empty files, lx_orb '*.*', against the
#            header alone;
#   wide     the small set among 200,000 empty entries named after the paths
#            under /usr (bench/wide_directory.py), lx_orb '*.DAT', time and
#            peak memory against the small set alone.
#
# pigz and 7-Zip are installed from Debian's packages (pigz, 7zip) when
# missing; a peer that cannot be had leaves its figure out.
#   bench/archive_speed.sh [build directory] [small|large|huge|update|leftout|wide|all]...
#   (default: build all)
set -euo pipefail
export LC_NUMERIC=C  # EPOCHREALTIME and awk with a decimal point
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build=$(cd "$1" && pwd)
  shift
fi
measures=("$@")
[ ${#measures[@]} -gt 0 ] || measures=(all)
lxorb=$build/lx_orb
floor=$build/bench_deflate_floor
cores=$(nproc)
for tool in "$lxorb" "$floor"; do
  [ -x "$tool" ] || { echo "archive_speed: $tool is missing; build first (scripts/build.sh build)" >&2; exit 1; }
done
command -v zip >/dev/null || { echo "archive_speed: Info-ZIP zip is missing (scripts/setup.sh)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "archive_speed: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

wanted() {  # measure: whether it was asked for
  local m
  for m in "${measures[@]}"; do [ "$m" = "$1" ] || [ "$m" = all ] && return 0; done
  return 1
}

# A peer's command, installed from its Debian package when missing; empty
# when it cannot be had.
peer() {  # command package
  if ! command -v "$1" >/dev/null; then
    echo "archive_speed: installing $2 for $1" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$2" >/dev/null 2>&1 ||
      { "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 &&
        "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$2" >/dev/null 2>&1; } ||
      echo "archive_speed: $2 could not be installed; its figures are left out" >&2
  fi
  command -v "$1" || true
}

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

make_tar() {  # file bytes: the first bytes of a tar of /usr/lib
  (tar cf - -C / usr/lib 2>/dev/null || true) | head -c "$2" >"$1"
  [ "$(stat -c %s "$1")" -eq "$2" ] || { echo "archive_speed: /usr/lib holds less than $2 bytes" >&2; exit 1; }
}

make_huge() {  # directory
  mkdir -p "$1"
  make_tar "$1/F001.DAT" $((512 << 20))
}

# To a tenth of a millisecond: a run of the small set takes about 20 ms.
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
smaller() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f%%", (a - b) * 100 / b }'; }

# Runs `command` in the current directory and prints its seconds. The clock
# is read by the shell itself, so that no process but the command's own is
# timed.
clock() {  # command...
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  seconds_between "$start" "$end"
}

# Runs `command` once in a fresh copy of a set and prints its seconds; the
# run's files stay in $work/run.
timed() {  # set command...
  local set=$1; shift
  rm -rf "$work/run"; cp -r "$work/$set" "$work/run"; sync
  cd "$work/run"
  clock "$@"
  cd "$root"
}

lxorb_run() { "$lxorb" "${1:-*.DAT}" >/dev/null </dev/null; }
lxorb_one_thread() { LX_ORB_THREADS=1 "$lxorb" '*.DAT' >/dev/null </dev/null; }
zip_loop() { for f in *.DAT; do zip -q -j -6 "${f%.DAT}.zip" "$f"; done; }
pigz_loop() { for f in *.DAT; do "$pigz" -6 -p "$cores" -c "$f" >"${f%.DAT}.gz"; done; }
sevenzip_loop() { for f in *.DAT; do "$sevenzip" a -tzip -mx=5 -bd -bso0 -bsp0 "${f%.DAT}.7z.zip" "$f" >/dev/null; done; }
peak_memory() {  # directory pattern: lx_orb's maximum resident set size in MiB
  (cd "$1" && /usr/bin/time -v "$lxorb" "$2" 2>&1 >/dev/null </dev/null) |
    awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }'
}
goal() {  # value op target: "met" or "MISSED"
  awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = op == ">=" ? v >= t : v <= t; print ok ? "met" : "MISSED" }'
}

report() {  # set label rounds zip-goal pigz-goal peak-goal
  local set=$1 label=$2 rounds=$3 zip_goal=$4 pigz_goal=$5 peak_goal=$6
  local lx= one= zipped= pigzed= sevened= fl= lxorb_bytes zip_bytes peak
  for ((round = 0; round < rounds; ++round)); do
    lx=$(smaller "$(timed "$set" lxorb_run)" "$lx"); lxorb_bytes=$(cat "$work"/run/*.ZIP | wc -c)
    one=$(smaller "$(timed "$set" lxorb_one_thread)" "$one")
    zipped=$(smaller "$(timed "$set" zip_loop)" "$zipped"); zip_bytes=$(cat "$work"/run/*.zip | wc -c)
    [ -z "$pigz" ] || pigzed=$(smaller "$(timed "$set" pigz_loop)" "$pigzed")
    [ -z "$sevenzip" ] || sevened=$(smaller "$(timed "$set" sevenzip_loop)" "$sevened")
    fl=$(smaller "$("$floor" "$work/$set"/*.DAT | awk '{ print $1 }')" "$fl")
  done
  peak=$(peak_memory "$work/$set" '*.DAT')
  rm -f "$work/$set"/*.ZIP
  local ideal; ideal=$(awk -v f="$fl" -v c="$cores" 'BEGIN { printf "%.4f", f / c }')
  printf '%s\n' "$label"
  printf '  seconds: lx_orb %s, one thread %s, zip loop %s, pigz loop %s, 7-Zip loop %s, floor %s (/ %s cores: %s)\n' \
    "$lx" "$one" "$zipped" "${pigzed:--}" "${sevened:--}" "$fl" "$cores" "$ideal"
  local z; z=$(ratio "$zipped" "$lx")
  printf '  zip loop / lx_orb %sx (goal %sx: %s)' "$z" "$zip_goal" "$(goal "$z" '>=' "$zip_goal")"
  if [ -n "$pigzed" ]; then
    local p; p=$(ratio "$pigzed" "$lx")
    printf ', pigz / lx_orb %sx' "$p"
    [ "$pigz_goal" = - ] || printf ' (goal %sx: %s)' "$pigz_goal" "$(goal "$p" '>=' "$pigz_goal")"
  fi
  [ -z "$sevened" ] || printf ', 7-Zip / lx_orb %sx' "$(ratio "$sevened" "$lx")"
  printf ', lx_orb / ideal floor %sx, one thread: %sx the zip loop\n' "$(ratio "$lx" "$ideal")" "$(ratio "$zipped" "$one")"
  printf '  bytes: lx_orb %s, zip %s (%s: %s); peak %s MiB' "$lxorb_bytes" "$zip_bytes" \
    "$(percent "$lxorb_bytes" "$zip_bytes")" "$(goal "$lxorb_bytes" '<=' "$zip_bytes")" "$peak"
  [ "$peak_goal" = - ] || printf ' (goal %s MiB: %s)' "$peak_goal" "$(goal "$peak" '<=' "$peak_goal")"
  printf '\n'
}

if wanted small || wanted large || wanted huge; then
  pigz=$(peer pigz pigz)
  sevenzip=$(peer 7zz 7zip)
  [ -n "$sevenzip" ] || sevenzip=$(peer 7z p7zip-full)
fi
if wanted small; then
  make_small "$work/small"
  report small "255 small, $(du -sh "$work/small" | cut -f1)" 5 15 - -
fi
if wanted large; then
  make_large "$work/large"
  report large "8 large, $(du -sh "$work/large" | cut -f1)" 3 25 2 -
fi
if wanted huge; then
  make_huge "$work/huge"
  report huge "one file of 512 MiB (a tar of /usr/lib)" 1 30 - 32
  rm -rf "$work/huge"
fi

if wanted update; then
  "$root/bench/archive_update.sh" "$build"
fi

if wanted leftout; then
  mkdir -p "$work/alone" "$work/leftout"
  cp /usr/include/stdio.h "$work/alone/STDIO.H"
  cp /usr/include/stdio.h "$work/leftout/STDIO.H"
  (cd "$work/leftout" && for ((i = 1; i <= 1000; ++i)); do : >"$(printf 'E%04d.TXT' "$i")"; done)
  alone= beside=
  for ((round = 0; round < 3; ++round)); do
    cd "$work/alone"; rm -f ./*.ZIP; alone=$(smaller "$(clock lxorb_run '*.*')" "$alone")
    cd "$work/leftout"; rm -f ./*.ZIP; beside=$(smaller "$(clock lxorb_run '*.*')" "$beside")
    cd "$root"
    # A run that takes seconds says what it has to say in one round.
    awk -v b="$beside" 'BEGIN { exit !(b > 5) }' && break
  done
  printf "entries left out: one header with '*.*'\n"
  printf '  seconds: alone %s, beside 1,000 empty files %s (%sx)\n' "$alone" "$beside" "$(ratio "$beside" "$alone")"
fi

if wanted wide; then
  [ -d "$work/small" ] || make_small "$work/small"
  mkdir -p "$work/wide"
  cp "$work/small"/*.DAT "$work/wide"
  python3 "$root/bench/wide_directory.py" "$work/wide" 200000
  alone= among=
  for ((round = 0; round < 3; ++round)); do
    cd "$work/small"; rm -f ./*.ZIP; alone=$(smaller "$(clock lxorb_run)" "$alone")
    cd "$work/wide"; rm -f ./*.ZIP; among=$(smaller "$(clock lxorb_run)" "$among")
    cd "$root"
  done
  rm -f "$work/small"/*.ZIP "$work/wide"/*.ZIP
  alone_peak=$(peak_memory "$work/small" '*.DAT')
  rm -f "$work/wide"/*.ZIP
  among_peak=$(peak_memory "$work/wide" '*.DAT')
  printf 'the small set among 200,000 entries\n'
  printf '  seconds: alone %s, among them %s (%sx); peak %s MiB alone, %s MiB among them (goal 40 MiB: %s)\n' \
    "$alone" "$among" "$(ratio "$among" "$alone")" "$alone_peak" "$among_peak" "$(goal "$among_peak" '<=' 40)"
fi
