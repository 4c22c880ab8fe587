#!/usr/bin/env bash
# Cost of each archived file against the size of the directory it is in:
# lx_orb archives the same 255 small real files (C headers and documentation
# of 1 to 64 KiB, from /usr/include and /usr/share/doc) once in a directory
# that holds only them and once in a directory that also holds ENTRIES other
# entries (empty files named after the paths under /usr, so their names are
# real ones: long, with blanks, dots and case twins that need aliases).
# The one-off reading and naming of the directory is timed apart, by a run
# whose pattern matches nothing:
#   per file  = (archiving run - run that matches nothing) / 255
#   per entry = (run that matches nothing, large - the same, small) / extra entries
# Each figure is the best of three; the archives are removed between runs.
# Goals: per file in the large directory within 1.5x of the small one; about
# 1 us an entry or less for the reading and naming.
#   bench/large_directory.sh [build directory] [entries]   (default: build 200000)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
entries=${2:-200000}
lxorb=$build/lx_orb
[ -x "$lxorb" ] || { echo "large_directory: $lxorb is missing; build first (scripts/build.sh build)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lx_orb_large_dir_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/large"

python3 - "$work" "$entries" <<'PY'
import os, sys
work, entries = sys.argv[1], int(sys.argv[2])

# 255 files of 1 to 64 KiB, headers and documentation in turn.
def small_files(top):
    for directory, subdirectories, names in os.walk(top):
        subdirectories.sort()
        for name in sorted(names):
            path = os.path.join(directory, name)
            if os.path.isfile(path) and not os.path.islink(path) and 1024 <= os.path.getsize(path) <= 65536:
                yield path
picked = []
for header, document in zip(small_files("/usr/include"), small_files("/usr/share/doc")):
    picked += [header, document]
    if len(picked) >= 255:
        break
picked = picked[:255]
if len(picked) < 255:
    sys.exit("large_directory: fewer than 255 small files in /usr/include and /usr/share/doc")
for number, path in enumerate(picked, 1):
    with open(path, "rb") as source:
        content = source.read()
    for directory in ("small", "large"):
        with open(os.path.join(work, directory, "F%03d.TXT" % number), "wb") as out:
            out.write(content)

# The other entries: the paths under /usr, flattened into one name each (and
# again with a number in front when /usr holds too few). None has an extension that
# begins with txt, so none matches the pattern of the run.
names = set()
round = 0
while len(names) < entries - 255:
    round += 1
    before = len(names)
    for directory, subdirectories, files in os.walk("/usr"):
        for name in subdirectories + files:
            flat = os.path.join(directory, name)[1:].replace("/", "_")
            if round > 1:
                flat = "%d %s" % (round, flat)
            flat = flat[:240]
            if flat.rpartition(".")[2].lower().startswith("txt"):
                flat += ".d"
            names.add(flat)
            if len(names) >= entries - 255:
                break
        if len(names) >= entries - 255:
            break
    if len(names) == before:
        sys.exit("large_directory: /usr gives too few names")
large = os.path.join(work, "large")
for name in names:
    os.close(os.open(os.path.join(large, name), os.O_CREAT | os.O_WRONLY, 0o644))
PY

seconds_since() { echo "$(( $(date +%s%N) - $1 ))" | awk '{ printf "%.4f", $1 / 1e9 }'; }

best_of_three() {  # directory pattern
  local best=
  for _ in 1 2 3; do
    rm -f "$work/$1"/F*.ZIP
    local start; start=$(date +%s%N)
    (cd "$work/$1" && "$lxorb" "$2" >/dev/null </dev/null)
    local took; took=$(seconds_since "$start")
    best=$(awk -v a="$took" -v b="${best:-$took}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best"
}

small_run=$(best_of_three small '*.TXT')
small_none=$(best_of_three small 'NONE*.XYZ')
large_run=$(best_of_three large '*.TXT')
archives=$(find "$work/large" -name 'F*.ZIP' | wc -l)
[ "$archives" -eq 255 ] || { echo "large_directory: the run made $archives archives, not 255" >&2; exit 1; }
large_none=$(best_of_three large 'NONE*.XYZ')

awk -v sr="$small_run" -v sn="$small_none" -v lr="$large_run" -v ln="$large_none" -v n="$entries" 'BEGIN {
  small = (sr - sn) / 255 * 1000; large = (lr - ln) / 255 * 1000
  entry = (ln - sn) / (n - 255) * 1e6
  printf "%-28s %12s %12s\n", "", "255 entries", n " entries"
  printf "%-28s %11.4fs %11.4fs\n", "archiving run", sr, lr
  printf "%-28s %11.4fs %11.4fs\n", "run that matches nothing", sn, ln
  printf "%-28s %10.3fms %10.3fms\n", "per archived file", small, large
  printf "per file, large / small: %.2fx (goal at most 1.5x): %s\n", large / small, (large <= small * 1.5 ? "met" : "MISSED")
  printf "reading and naming: %.2f us an entry (goal about 1 us or less)\n", entry
}'
