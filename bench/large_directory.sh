#!/usr/bin/env bash
# Cost of each archived file against the size of the directory it is in:
# lx_orb archives the same 255 small real files (C headers and documentation
# of 1 to 64 KiB, from /usr/include and /usr/share/doc) once in a directory
# that holds only them and once in a directory that also holds ENTRIES other
# entries (empty files named after the paths under /usr, so their names are
# real ones: long, with blanks, dots and case twins that need aliases).
# The work done once, reading and naming the directory before the first file
# and giving the names back at the end, is timed apart from the archiving.
#   per file  = (last line - start of the first file) / 255
#   per entry = (the rest of the run, large - the same, small) / extra entries
# Each figure is the best of five runs; the archives are removed before each.
# Goals: per file in the large directory within 1.5x of the small one; about
# 1 us an entry or less for the reading and naming; at most 40 MiB at the
# peak of the run in the large directory (the largest of the five). Beside
# it, the kernel's own reading of the large directory
# (bench_directory_read_floor), which no naming can go under and which moves
# with the machine's speed. Last, a run with '*.*' in the large directory:
# every entry matches, the table takes the first 32,767 and the run leaves
# out the empty files among them, one key poll a row (best of three).
#   bench/large_directory.sh [build directory] [entries]   (default: build 200000)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
entries=${2:-200000}
lxorb=$build/lx_orb
floor=$build/bench_directory_read_floor
for tool in "$lxorb" "$floor"; do
  [ -x "$tool" ] || { echo "large_directory: $tool is missing; build first (scripts/build.sh build)" >&2; exit 1; }
done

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
PY
# The other entries: empty files named after the paths under /usr; none
# matches the pattern of the run.
python3 "$root/bench/wide_directory.py" "$work/large" $((entries - 255))

# One run of lx_orb in a directory, best of five, as three figures: the
# seconds of the work done once (start-up, reading and naming the directory
# until it starts on the first file; giving it all back after its last line),
# the seconds from the first file to the last line, divided by the files, and
# the largest peak resident size of the five, in KiB. Its output is read as it
# comes.
measure() {  # directory
  python3 - "$lxorb" "$work/$1" <<'PY'
import glob, os, subprocess, sys, time
lxorb, directory = sys.argv[1:]
best_scan = best_file = None
peak = 0
for _ in range(5):
    for archive in glob.glob(os.path.join(directory, "F*.ZIP")):
        os.remove(archive)
    start = time.monotonic()
    run = subprocess.Popen([lxorb, "*.TXT"], cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    first = last = None
    files = 0
    for line in run.stdout:
        last = time.monotonic()
        if line.startswith(b"Processing file"):
            files += 1
            if first is None:
                first = last
    _, status, usage = os.wait4(run.pid, 0)
    run.returncode = os.waitstatus_to_exitcode(status)
    end = time.monotonic()
    if run.returncode != 0 or files != 255:
        sys.exit("large_directory: the run archived %d files, exit code %d" % (files, run.returncode))
    scan, per_file = (first - start) + (end - last), (last - first) / files
    best_scan = scan if best_scan is None else min(best_scan, scan)
    best_file = per_file if best_file is None else min(best_file, per_file)
    peak = max(peak, usage.ru_maxrss)  # KiB
print("%.6f %.6f %d" % (best_scan, best_file, peak))
PY
}

# The run with '*.*' in a directory, best of three: its seconds, how many
# files it archived and its exit code.
every_entry() {  # directory
  python3 - "$lxorb" "$work/$1" <<'PY'
import glob, os, subprocess, sys, time
lxorb, directory = sys.argv[1:]
best = None
for _ in range(3):
    for archive in glob.glob(os.path.join(directory, "F*.ZIP")):
        os.remove(archive)
    start = time.monotonic()
    run = subprocess.run([lxorb, "*.*"], cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    seconds = time.monotonic() - start
    files = run.stdout.count(b"Processing file")
    best = seconds if best is None else min(best, seconds)
print("%.4f %d %d" % (best, files, run.returncode))
PY
}

read -r small_scan small_file small_peak < <(measure small)
read -r large_scan large_file large_peak < <(measure large)
read -r floor_seconds floor_entries < <("$floor" "$work/large")
archives=$(find "$work/large" -name 'F*.ZIP' | wc -l)
[ "$archives" -eq 255 ] || { echo "large_directory: the run made $archives archives, not 255" >&2; exit 1; }
read -r every_seconds every_files every_exit < <(every_entry large)

awk -v ss="$small_scan" -v sf="$small_file" -v ls="$large_scan" -v lf="$large_file" -v n="$entries" \
    -v fs="$floor_seconds" -v fn="$floor_entries" -v sp="$small_peak" -v lp="$large_peak" \
    -v es="$every_seconds" -v ef="$every_files" -v ee="$every_exit" 'BEGIN {
  printf "%-34s %12s %15s\n", "", "255 entries", n " entries"
  printf "%-34s %11.4fs %14.4fs\n", "start-up, reading, naming, end", ss, ls
  printf "%-34s %10.3fms %13.3fms\n", "per archived file", sf * 1000, lf * 1000
  printf "per file, large / small: %.2fx (goal at most 1.5x): %s\n", lf / sf, (lf <= sf * 1.5 ? "met" : "MISSED")
  printf "reading and naming (and giving back): %.2f us an entry (goal about 1 us or less)\n", (ls - ss) / (n - 255) * 1e6
  printf "the kernel reading the directory alone: %.2f us an entry\n", fs / fn * 1e6
  printf "%-34s %10.1fMiB %12.1fMiB\n", "peak memory", sp / 1024, lp / 1024
  printf "peak memory, %d entries: %.1f MiB (goal at most 40 MiB): %s\n", n, lp / 1024, (lp <= 40 * 1024 ? "met" : "MISSED")
  printf "*.* in the %d entries: %.3fs, %d files archived, exit code %d\n", n, es, ef, ee
}'
