#!/usr/bin/env bash
# Idle CPU of the whole program against its floor. IdleFloor (bench/IdleFloor.cpp: a JUCE window with a
# 40 ms timer that reads the MIDI device lists once a second), DuvraEdit as a new user starts it, and
# DuvraEdit with "toolTips" off run side by side, each on a virtual display of its own with an empty home
# and no MIDI ports, and are measured over the same seconds, ROUNDS times. Prints the share of one core
# each program takes, and that of each one's X server. The aim is DuvraEdit within 0.2 points of the floor.
# Usage: bench/idle_cpu.sh [SECONDS] [ROUNDS] [PROGRAM]   (30 s, 3 rounds, the benchmark build's DuvraEdit)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

seconds=${1:-30}
rounds=${2:-3}
bench_build_program "${3:-}" IdleFloor
floor=$bench_build/bench/IdleFloor_artefacts/Release/IdleFloor

bench_work=$(mktemp -d)
pids=()
trap 'bench_stop "${pids[@]}"; rm -rf "$bench_work"' EXIT

# Starts a program with a home of its own on a display of its own and waits for its window titled
# TITLE; prints "PROGRAM-PID XVFB-PID". SETTINGS, when given, is written as its DuvraEdit.settings.
start_beside() {
  local path=$1 title=$2 name=$3 settings=${4:-} display xvfb
  local home=$bench_work/$name
  read -r display xvfb < <(bench_start_display)
  mkdir -p "$home/.config/DuvraEdit"
  [ -z "$settings" ] || printf '%s\n' "$settings" >"$home/.config/DuvraEdit/DuvraEdit.settings"
  DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/.config "$path" >"$bench_work/$name.log" 2>&1 &
  local pid=$!
  # Start-up is not idle: wait for the window, then a little more.
  for _ in $(seq 1 150); do
    if DISPLAY=$display xdotool search --onlyvisible --pid "$pid" --name "^$title\$" >/dev/null 2>&1; then
      echo "$pid $xvfb"
      return
    fi
    sleep 0.2
  done
  echo "$name showed no window titled $title within 30 s" >&2
  bench_stop "$pid" "$xvfb"
}

noTips='<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="toolTips" val="0"/>
</PROPERTIES>'
read -r program_pid program_x < <(start_beside "$program" DuvraEdit duvraedit)
pids+=("$program_pid" "$program_x")
read -r quiet_pid quiet_x < <(start_beside "$program" DuvraEdit duvraedit-no-tips "$noTips")
pids+=("$quiet_pid" "$quiet_x")
read -r floor_pid floor_x < <(start_beside "$floor" IdleFloor floor)
pids+=("$floor_pid" "$floor_x")
sleep 3

hz=$(getconf CLK_TCK)
watched=("$program_pid" "$quiet_pid" "$floor_pid" "$program_x" "$quiet_x" "$floor_x")
echo "% of one core over $seconds s, each program and its X server"
printf '%-6s %10s %10s %10s %12s | %-10s %10s %10s\n' round DuvraEdit "tips off" IdleFloor "above floor" \
  "X DuvraEd." "X tips off" "X floor"
for round in $(seq 1 "$rounds"); do
  before=() after=()
  for p in "${watched[@]}"; do before+=("$(bench_cpu_ticks "$p")"); done
  start=$(date +%s.%N)
  sleep "$seconds"
  for p in "${watched[@]}"; do after+=("$(bench_cpu_ticks "$p")"); done
  end=$(date +%s.%N)
  awk -v r="$round" -v hz="$hz" -v s="$start" -v e="$end" -v a="${after[*]}" -v b="${before[*]}" 'BEGIN {
      split(a, x); split(b, y)
      for (i = 1; i <= 6; i++) p[i] = 100 * (x[i] - y[i]) / hz / (e - s)
      printf "%-6s %10.2f %10.2f %10.2f %+12.2f | %10.2f %10.2f %10.2f\n", r, p[1], p[2], p[3], p[1] - p[3], p[4], p[5], p[6]
    }' | tee -a "$bench_work/rounds"
done

awk '{ d += $2; q += $3; f += $4 } END {
  printf "mean of %d rounds: DuvraEdit %.2f, with tips off %.2f, IdleFloor %.2f; DuvraEdit %+.2f points above the floor (aim: within 0.2), with tips off %+.2f\n",
         NR, d / NR, q / NR, f / NR, (d - f) / NR, (q - f) / NR }' "$bench_work/rounds"
