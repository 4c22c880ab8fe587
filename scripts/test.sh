#!/usr/bin/env bash
# Builds and runs every test: a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer. JOBS=N sets the parallel compile and test jobs
# (one per processor when unset).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests
# The code keeps the layout of .clang-format.
"$root/scripts/format_check.sh"
jobs=${JOBS:-$(nproc)}

# The tests' temporary files (their directories, tmux sockets, Python's
# temporary files) go into one directory of this run, which must be empty
# again after each build's tests; the fuzz targets' drives in /dev/shm
# (lx_orb_fuzz_PID_*) must be gone with their processes. Nothing is left behind.
# Each run of the test binary (one test) is watched over by a supervisor
# (tests/support/test_main.cpp): it gives the test a directory of its own in
# this one and removes it, and ends what the test started, whether the test
# passes, fails, crashes or times out; a test that leaves something fails.
scratch=$(mktemp -d)
chmod 1777 "$scratch"  # as /tmp: the tests that run as another user reach their files
trap 'rm -rf "$scratch" "$scratch".*.log' EXIT
left_in_shm() {
  for entry in /dev/shm/lx_orb_fuzz_*; do
    [ -e "$entry" ] || continue
    pid=${entry#/dev/shm/lx_orb_fuzz_}
    kill -0 "${pid%%_*}" 2>/dev/null || echo "$entry"
  done
}
shm_before=$(left_in_shm)
# Ends and names the processes of the tests that outlived their supervisor
# (one killed outright): those whose working directory or TMPDIR lies in
# this run's directory.
end_strays() {
  local proc cwd
  for proc in /proc/[0-9]*; do
    cwd=$(readlink "$proc/cwd" 2>/dev/null) || continue
    if [[ $cwd/ == "$scratch"/* ]] || grep -qz "^TMPDIR=$scratch/" "$proc/environ" 2>/dev/null; then
      kill -KILL "${proc#/proc/}" 2>/dev/null && echo "process ${proc#/proc/} ($(cat "$proc/comm" 2>/dev/null))"
    fi
  done
  return 0
}
left_behind() {
  end_strays
  ls -A "$scratch"
  comm -13 <(echo "$shm_before") <(left_in_shm)
}

# ctest runs in the background, so that a signal to this script (Ctrl-C, a CI
# job's timeout) is acted on at once: ctest is ended, then the supervisors of
# the tests it ran, which end what their tests started; what is still left
# is ended, named and removed.
ctest_pid=
stop() {
  trap - TERM INT HUP
  if [ -n "$ctest_pid" ]; then
    local supervisors pid
    supervisors=$(pgrep -P "$ctest_pid" || true)
    kill -TERM "$ctest_pid" 2>/dev/null || true
    # shellcheck disable=SC2086  # one process id a word
    [ -z "$supervisors" ] || kill -TERM $supervisors 2>/dev/null || true
    for pid in $supervisors; do
      for _ in $(seq 100); do
        [ -e "/proc/$pid" ] || break
        sleep 0.1
      done
    done
  fi
  left=$(left_behind)
  [ -z "$left" ] || printf 'test.sh: left behind when stopped, now removed:\n%s\n' "$left" >&2
  echo "test.sh: stopped by SIG$1" >&2
  exit $((128 + $(kill -l "$1")))
}
for signal in TERM INT HUP; do
  # shellcheck disable=SC2064  # the signal's name is fixed now
  trap "stop $signal" "$signal"
done

# Counts over the three builds, for the one summary line at the end; a
# build whose tests fail does not stop the others.
passed=0 failed=0 skipped=0
run_tests() {
  local log=$scratch.$1.log status=0 total failures skips
  TMPDIR=$scratch TMUX_TMPDIR=$scratch ctest --test-dir "$root/$1" --output-on-failure -j "$jobs" -O "$log" &
  ctest_pid=$!
  wait "$ctest_pid" || status=$?
  ctest_pid=
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  failures=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  skips=$(grep -c '(Skipped)$' "$log" || true)
  rm -f "$log"
  if [ -z "$total" ]; then
    echo "test.sh: ctest of $1 ran no test" >&2
    failed=$((failed + 1))
  else
    passed=$((passed + total - failures - skips))
    failed=$((failed + failures))
    skipped=$((skipped + skips))
    [ "$status" -eq 0 ] || [ "$failures" -gt 0 ] || failed=$((failed + 1))
  fi
  left=$(left_behind)
  if [ -n "$left" ]; then
    echo "test.sh: the tests of $1 left behind in the temporary directories:" >&2
    echo "$left" >&2
    exit 1
  fi
}

# Every case of the test binary must be registered with ctest: a case whose
# name CMake's list handling cuts would never run.
check_registered() {
  local listed registered
  listed=$("$root/$1/lx_orb_tests" --gtest_list_tests | grep -c '^  ')
  registered=$(cd "$root/$1" && ctest -N | sed -n 's/^Total Tests: //p')
  if [ "$listed" != "$registered" ]; then
    echo "test.sh: $1/lx_orb_tests holds $listed cases but ctest registered $registered" >&2
    exit 1
  fi
}

# Every build of the test command fails on a warning of the project's code;
# build/ makes the toolkit's reference and guide too (a routine without its
# comment fails it), and its tests and benchmarks, which run.sh leaves out.
"$root/scripts/build.sh" build -DLXORB_TESTS=ON -DLXORB_BENCH=ON -DLXORB_WERROR=ON -DLXORB_DOCS=ON
check_registered build
run_tests build
# The installed package, used from outside the tree: the static libraries of
# build/, then the shared ones of a build of the libraries and programs alone.
"$root/scripts/install_check.sh" build
"$root/scripts/build.sh" build-shared -DBUILD_SHARED_LIBS=ON -DLXORB_TESTS=OFF -DLXORB_BENCH=OFF -DLXORB_WERROR=ON -DLXORB_DOCS=ON
"$root/scripts/install_check.sh" build-shared

"$root/scripts/build.sh" build-asan -DLXORB_SANITIZE=ON -DLXORB_BENCH=OFF -DLXORB_WERROR=ON -DLXORB_DOCS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
check_registered build-asan
run_tests build-asan

# The fuzz targets, once over their seed corpus (the long runs: scripts/fuzz.sh).
CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DLXORB_FUZZ=ON -DLXORB_TESTS=OFF -DLXORB_BENCH=OFF -DLXORB_WERROR=ON -DLXORB_DOCS=OFF
run_tests build-fuzz

echo "test.sh: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
