#!/usr/bin/env bash
# The update of existing archives, side by side with Info-ZIP's zip in one run:
#   replace  one small entry (a header) replaced in an archive of 1 GiB (the
#            first 1 GiB of a tar of /usr/lib, stored by zip -0): lx_orb
#            against zip; both copy the other entry, lx_orb also flushes
#            the new archive to the disk before it takes the old one's place;
#   again    a second run over 1,000 headers of /usr/include, each in the
#            archive of its own that the first run made: unchanged (lx_orb
#            finds each up to date), then all touched (each archive written
#            again), against a loop of zip -u over the same archives.
# Each figure is the best of five rounds, the tools taking turns.
#   bench/archive_update.sh [build directory]   (default: build)
set -euo pipefail
export LC_NUMERIC=C
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
lxorb=$build/lx_orb
[ -x "$lxorb" ] || { echo "archive_update: $lxorb is missing; build first (scripts/build.sh build)" >&2; exit 1; }
command -v zip >/dev/null || { echo "archive_update: Info-ZIP zip is missing (scripts/setup.sh)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

seconds() {  # the wall time of a command, in seconds
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
best() { tr ' ' '\n' | sort -n | head -n 1; }

# One small entry replaced in an archive of 1 GiB.
mkdir "$scratch/replace" && cd "$scratch/replace"
{ tar cf - /usr/lib 2>/dev/null || true; } | head -c 1073741824 > BIG.TAR
cp /usr/include/stdio.h BIG.TXT
zip -q -0 START.ZIP BIG.TAR BIG.TXT
rm BIG.TAR
echo "/* changed */" >> BIG.TXT
ours="" theirs=""
for round in 1 2 3 4 5; do
  cp START.ZIP BIG.ZIP && sync
  ours+=" $(seconds "$lxorb" BIG.TXT)"
  cp START.ZIP BIG.ZIP && sync
  theirs+=" $(seconds zip -q BIG.ZIP BIG.TXT)"
done
a=$(echo $ours | best) b=$(echo $theirs | best)
printf 'replace one entry in 1 GiB: lx_orb %s s, zip %s s (lx_orb/zip %.2f)\n' "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
cd "$scratch" && rm -rf replace

# A second run over 1,000 headers.
mkdir "$scratch/ours" "$scratch/theirs"
i=0
while IFS= read -r file; do
  i=$((i + 1))
  cp -p "$file" "$scratch/ours/H$i.H"
  [ "$i" -lt 1000 ] || break
done < <(find /usr/include -name '*.h' -type f | sort)
cp -p "$scratch"/ours/* "$scratch/theirs/"
(cd "$scratch/ours" && "$lxorb" '*.H' </dev/null >/dev/null 2>&1)
(cd "$scratch/theirs" && for f in *.H; do zip -q "${f%.H}.ZIP" "$f"; done)
zipLoop() { for f in *.H; do zip -q -u "${f%.H}.ZIP" "$f"; done; }
for state in unchanged touched; do
  ours="" theirs=""
  for round in 1 2 3 4 5; do
    [ "$state" = unchanged ] || touch "$scratch"/ours/*.H "$scratch"/theirs/*.H
    ours+=" $(cd "$scratch/ours" && seconds "$lxorb" '*.H')"
    theirs+=" $(cd "$scratch/theirs" && seconds zipLoop)"
  done
  a=$(echo $ours | best) b=$(echo $theirs | best)
  printf 'second run, 1,000 headers %s: lx_orb %s s, zip -u loop %s s (lx_orb/zip %.2f)\n' "$state" "$a" "$b" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
done
