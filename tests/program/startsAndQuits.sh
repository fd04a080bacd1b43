#!/usr/bin/env bash
# Starts the built program with an empty home, checks that it shows one window titled "DuvraEdit",
# closes that window the way a window manager does, and expects a clean exit.
set -u
program=$1
work=$2
closeWindow=$3
rm -rf "$work"; mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"

"$closeWindow" --hold &
holder=$!
trap 'kill $holder 2>/dev/null' EXIT
sleep 0.2
"$program" >"$work/out.log" 2>&1 &
pid=$!

windows=""
for _ in $(seq 1 100); do
  windows=$(xdotool search --name '^DuvraEdit$' 2>/dev/null || true)
  [ -n "$windows" ] && break
  sleep 0.1
done
if [ -z "$windows" ]; then
  echo "no window titled DuvraEdit appeared"; cat "$work/out.log"; kill "$pid" 2>/dev/null; exit 1
fi
count=$(printf '%s\n' "$windows" | wc -l)
if [ "$count" -ne 1 ]; then
  echo "expected one DuvraEdit window, found $count"; kill "$pid"; exit 1
fi
import -window root "$work/screenshot.png" 2>/dev/null || true

"$closeWindow" "$windows"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not exit after its window was closed"; kill -9 "$pid"; exit 1
fi
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$work/out.log"; exit 1; }
echo "one window, clean exit"
