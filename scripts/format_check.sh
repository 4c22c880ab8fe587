#!/usr/bin/env bash
# Fails, naming the files, when a C or C++ file of the tree differs from what
# clang-format makes of it under .clang-format. Mend with:
#   git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
differing=()
for file in "${files[@]}"; do
  clang-format --style=file "$file" | cmp -s - "$file" || differing+=("$file")
done
if [ ${#differing[@]} -gt 0 ]; then
  echo "format_check.sh: ${#differing[@]} files differ from clang-format's layout:" >&2
  printf '  %s\n' "${differing[@]}" >&2
  exit 1
fi
