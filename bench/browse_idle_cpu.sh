#!/usr/bin/env bash
# CPU time of browse while it waits on its main menu: starts it in an 80 x 25
# tmux pane of a private server, waits for the menu, and reads the process's
# time on the CPU from /proc over 10 seconds. Goal: under 1 % of one core.
# Then the same while keys come at a typing pace (Down and Up in turn, five a
# second), as the CPU time each key costs.
#   bench/browse_idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
browse=$build/browse
[ -x "$browse" ] || { echo "no $browse: build first (scripts/build.sh build)" >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }

work=$(mktemp -d)
socket=$work/tmux.socket  # the server of its own, gone with the work directory
mkdir "$work/drive"
printf 'set -g status off\n' >"$work/tmux.conf"
cleanup() { tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

tmux -S "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -c "$work/drive" "exec '$browse'"
for _ in $(seq 100); do
  tmux -S "$socket" capture-pane -p 2>/dev/null | grep -q 'File Browser' && break
  sleep 0.1
done
tmux -S "$socket" capture-pane -p 2>/dev/null | grep -q 'File Browser' || { echo "browse did not show its menu" >&2; exit 1; }
pid=$(tmux -S "$socket" display-message -p '#{pane_pid}')

# Nanoseconds on the CPU (first field of schedstat), over all threads.
cpu_ns() {
  local total=0 ns _rest
  for task in /proc/"$pid"/task/*; do
    read -r ns _rest <"$task/schedstat"
    total=$((total + ns))
  done
  echo "$total"
}

cpu0=$(cpu_ns); wall0=$(date +%s%N)
sleep "$seconds"
cpu1=$(cpu_ns); wall1=$(date +%s%N)

keys=$((seconds * 5))
for i in $(seq "$keys"); do
  if [ $((i % 2)) -eq 0 ]; then key=Up; else key=Down; fi
  tmux -S "$socket" send-keys "$key"
  sleep 0.2
done
cpu2=$(cpu_ns)

awk -v c=$((cpu1 - cpu0)) -v w=$((wall1 - wall0)) -v k=$((cpu2 - cpu1)) -v n="$keys" 'BEGIN {
  percent = 100 * c / w
  printf "browse waiting on its main menu: %.3f %% of one core (%.1f ms on the CPU in %.1f s)\n", percent, c / 1e6, w / 1e9
  printf "goal under 1 %%: %s\n", percent < 1 ? "met" : "NOT met"
  printf "keys at a typing pace: %.2f ms on the CPU a key (%d keys)\n", k / 1e6 / n, n
  exit percent < 1 ? 0 : 1
}'
