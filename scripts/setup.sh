#!/usr/bin/env bash
# Installs the Debian packages that are missing: what building lx_orb needs,
# and with --tests also what the test command needs (the test frameworks,
# clang for the fuzz build, doxygen for the toolkit's reference, and the
# readers and tools the tests run).
# Uses sudo when not root.
set -euo pipefail

program=(
  build-essential cmake pkg-config
  libzip-dev libdeflate-dev zlib1g-dev
)
tests=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  python3 unzip zip 7zip libarchive-tools tmux attr groff-base
  doxygen
)

packages=("${program[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${tests[@]}") ;;
  *) echo "usage: setup.sh [--tests]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
