#!/usr/bin/env bash
# From start to exit the program maps one window, titled "DuvraEdit", and no other: no short-lived first
# window flickers up while the main window is being set up.
set -u
source "$(dirname "$0")/lib.sh"
program_start "$1" "$2" "$3" "$4"
program_wait_window || exit 1
started=$pid
program_close || exit 1
kill "$watcher" && wait "$watcher"

# Lines "map MS WINDOW PID NAME".
maps=$(grep '^map ' "$work/maps.log")
echo "windows mapped:"; echo "${maps:-none}"
[ "$(printf '%s\n' "$maps" | grep -c '^map ')" -eq 1 ] || { echo "expected exactly one window mapped"; exit 1; }
printf '%s\n' "$maps" | awk -v pid="$started" '$4 == pid && $5 == "DuvraEdit" && NF == 5 { found = 1 }
                                              END { exit ! found }' ||
  { echo "the window mapped is not the program's window titled DuvraEdit"; exit 1; }
echo "one window mapped, the program's own, titled DuvraEdit"
