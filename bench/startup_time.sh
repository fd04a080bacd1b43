#!/usr/bin/env bash
# Start-up time of the whole program: from exec to the map of the window that stays, on a virtual display
# of its own, with an empty home and no MIDI ports, RUNS times; prints every run and the median, and how
# many "DuvraEdit" windows each run mapped. The aim is a median within 60 ms on an idle machine.
# Usage: bench/startup_time.sh [RUNS] [PROGRAM]   (10 runs; the benchmark build's DuvraEdit by default)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

runs=${1:-10}
bench_build_program "${2:-}" x11_window_maps

bench_work=$(mktemp -d)
read -r display xvfb < <(bench_start_display)
trap 'bench_stop $xvfb; rm -rf "$bench_work"' EXIT
export DISPLAY=$display

times=()
for run in $(seq 1 "$runs"); do
  home="$bench_work/home$run"
  mkdir -p "$home"
  # The window that stays is the one still mapped a second after its map. The program's own messages
  # (ALSA's, with no sequencer here) are not the benchmark's.
  result=$(HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    "$bench_build/tools/x11_window_maps" --time DuvraEdit 1000 "$program" 2>"$bench_work/errors") ||
    { echo "run $run failed:"; grep -v '^ALSA lib' "$bench_work/errors"; exit 1; }
  read -r ms maps <<<"$result"
  printf 'run %2d: window mapped after %6.1f ms (%d DuvraEdit window%s mapped)\n' \
    "$run" "$ms" "$maps" "$([ "$maps" -eq 1 ] || echo s)"
  times+=("$ms")
done

printf '%s\n' "${times[@]}" | sort -n |
  awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
                            printf "median of %d: %.1f ms (aim: within 60 ms)\n", NR, m }'
