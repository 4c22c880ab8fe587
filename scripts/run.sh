#!/usr/bin/env bash
# Builds lx_orb (installing what is missing) and runs it in the current
# directory, which becomes drive C:. Quote patterns: run.sh '*.TXT'
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DLXORB_BENCH=OFF >&2
exec "$root/build/lx_orb" "$@"
