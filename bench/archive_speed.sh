#!/usr/bin/env bash
# Archiving speed, side by side in one run, on the same text files:
#   - lx_orb on 255 files of 4 KiB and on 10 files of 20 MB (one archive each);
#   - a shell loop that runs Info-ZIP's zip -q -j -6 once per file;
#   - the floor: the same bytes deflated at level 6 in one process.
# Each is timed best of three, on fresh copies of the files. Prints the times,
# the speed ratios and the total archive sizes against the goals.
#   bench/archive_speed.sh [build directory] [small|large|all]   (default: build all)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sets=${2:-all}
lxorb=$build/lx_orb
floor=$build/bench_deflate_floor
for tool in "$lxorb" "$floor"; do
  [ -x "$tool" ] || { echo "archive_speed: $tool is missing; build first (scripts/build.sh build)" >&2; exit 1; }
done
command -v zip >/dev/null || { echo "archive_speed: Info-ZIP zip is missing (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lx_orb_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

# Text of words drawn from a fixed vocabulary, a different draw per file.
make_texts() {  # directory count bytes
  python3 - "$@" <<'PY'
import os, random, sys
directory, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
vocabulary_maker = random.Random(1)
letters = "etaoinshrdlcumwfgypbvkjxqz"
weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1]
vocabulary = ["".join(vocabulary_maker.choices(letters, weights, k=vocabulary_maker.randint(2, 10))) for _ in range(3000)]
os.makedirs(directory, exist_ok=True)
for number in range(1, count + 1):
    draw = random.Random(number)
    words = draw.choices(vocabulary, cum_weights=None, k=size // 5)
    lines, line = [], []
    for word in words:
        line.append(word)
        if len(line) == 11:
            lines.append(" ".join(line))
            line = []
    text = ("\n".join(lines) + "\n").encode()
    while len(text) < size:
        text += text[: size - len(text)]
    with open(os.path.join(directory, "F%03d.TXT" % number), "wb") as out:
        out.write(text[:size])
PY
}

seconds_since() { echo "$(( $(date +%s%N) - $1 ))" | awk '{ printf "%.4f", $1 / 1e9 }'; }

# Best of three, each on a fresh copy of the set; the archives of the last
# run stay in $work/run.
time_lxorb() {  # set
  local best=
  for _ in 1 2 3; do
    rm -rf "$work/run"; cp -r "$work/$1" "$work/run"
    local start; start=$(date +%s%N)
    (cd "$work/run" && "$lxorb" '*.TXT' >/dev/null </dev/null)
    local took; took=$(seconds_since "$start")
    best=$(awk -v a="$took" -v b="${best:-$took}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

time_zip_loop() {  # set
  local best=
  for _ in 1 2 3; do
    rm -rf "$work/run"; cp -r "$work/$1" "$work/run"
    local start; start=$(date +%s%N)
    (cd "$work/run" && for f in *.TXT; do zip -q -j -6 "${f%.TXT}.zip" "$f"; done)
    local took; took=$(seconds_since "$start")
    best=$(awk -v a="$took" -v b="${best:-$took}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

time_floor() {  # set
  local best=
  for _ in 1 2 3; do
    local took; took=$("$floor" "$work/$1"/*.TXT | awk '{ print $1 }')
    best=$(awk -v a="$took" -v b="${best:-$took}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

[ "$sets" = large ] || make_texts "$work/small" 255 4096
[ "$sets" = small ] || make_texts "$work/large" 10 20000000

printf '%-14s %10s %10s %10s %12s %12s %12s %10s\n' set lx_orb "zip loop" floor "loop/lx_orb" "lx_orb bytes" "zip bytes" "size"
report() {  # set label speed-goal
  local lx zipped fl
  lx=$(time_lxorb "$1"); lxorb_bytes=$(cat "$work"/run/*.ZIP | wc -c)
  zipped=$(time_zip_loop "$1"); zip_bytes=$(cat "$work"/run/*.zip | wc -c)
  fl=$(time_floor "$1")
  local speed size
  speed=$(awk -v z="$zipped" -v l="$lx" 'BEGIN { printf "%.2f", z / l }')
  size=$(awk -v a="$lxorb_bytes" -v b="$zip_bytes" 'BEGIN { printf "%+.2f%%", (a - b) * 100 / b }')
  printf '%-14s %9ss %9ss %9ss %11sx %12s %12s %10s\n' "$2" "$lx" "$zipped" "$fl" "$speed" "$lxorb_bytes" "$zip_bytes" "$size"
  awk -v s="$speed" -v g="$3" -v a="$lxorb_bytes" -v b="$zip_bytes" -v label="$2" 'BEGIN {
    printf "  %s: speed %s (goal at least %sx), size %s (goal at most +1%%)\n", label,
      (s >= g ? "met" : "MISSED"), g, (a <= b * 1.01 ? "met" : "MISSED") }'
}
[ "$sets" = large ] || report small "255 x 4 KiB" 4
[ "$sets" = small ] || report large "10 x 20 MB" 1.5
