# Shared by the window benchmarks: build what they run in the benchmark build (Release, as `make bench`),
# and start virtual displays of their own, so that no other window and no other program's drawing shares
# the X server with the program measured.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build=${DUVRA_BENCH_BUILD:-$root/build-bench}

# Builds the named targets of the benchmark build, configuring it first when needed.
bench_build_targets() {
  if [ ! -f "$bench_build/build.ninja" ]; then
    cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUVRA_TESTS=OFF -DDUVRA_BENCH=ON >/dev/null
  fi
  cmake --build "$bench_build" --target "$@" >/dev/null
}

# Builds the named targets and, unless GIVEN names another program, DuvraEdit; sets $program to the
# program to measure. Usage: bench_build_program GIVEN TARGET...
bench_build_program() {
  local given=$1
  shift
  if [ -n "$given" ]; then
    bench_build_targets "$@"
    program=$given
  else
    bench_build_targets DuvraEdit "$@"
    program=$bench_build/DuvraEdit_artefacts/Release/DuvraEdit
  fi
}

# Starts an Xvfb on a free display; prints "DISPLAY PID" once it takes connections. Its output goes to
# $bench_work, which the caller makes and removes.
bench_start_display() {
  local file
  file=$(mktemp "$bench_work/display.XXXX")
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 100); do
    [ -s "$file" ] && break
    sleep 0.05
  done
  [ -s "$file" ] || { echo "Xvfb did not start" >&2; return 1; }
  echo ":$(head -n 1 "$file") $pid"
}

# Ends the processes named (started in subshells, so not this shell's children to wait for) and waits up to
# two seconds for them to go.
bench_stop() {
  local p
  for p in "$@"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 1 40); do
    local running=0
    for p in "$@"; do ! kill -0 "$p" 2>/dev/null || running=1; done
    [ "$running" -eq 1 ] || return 0
    sleep 0.05
  done
}

# The user and system time of a process so far, in clock ticks (all its threads).
bench_cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
