#!/usr/bin/env bash
# The idle CPU of the whole program: DuvraEdit started under a virtual display with an empty home and no
# MIDI ports, left alone for SECONDS (10 by default) after its window settled, its user and system time
# read from /proc before and after. Prints the share of one core; the aim is below 1%.
# Usage: bench/idle_cpu.sh [PROGRAM] [SECONDS]   (run `make build` first)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/DuvraEdit_artefacts/RelWithDebInfo/DuvraEdit}
seconds=${2:-10}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$program" "$seconds"
fi

work=$(mktemp -d)
export HOME="$work" XDG_CONFIG_HOME="$work/.config"
"$program" >"$work/out.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT

# Start-up is not idle: wait for the window, then a little more.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --pid "$pid" --name '^DuvraEdit$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 2

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks); start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks); end=$(date +%s.%N)

awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
  'BEGIN { printf "idle CPU over %.1f s: %.2f%% of one core\n", e - s, 100 * t / hz / (e - s) }'
