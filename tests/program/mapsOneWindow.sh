#!/usr/bin/env bash
# From start to exit the program maps one window titled "DuvraEdit", its own: no short-lived first window
# flickers up while the main window is being set up.
set -u
source "$(dirname "$0")/lib.sh"
program_start "$1" "$2" "$3" "$4" || exit 1
program_wait_window || exit 1
started=$pid
program_close || exit 1
kill "$watcher" && wait "$watcher"

# Lines "map MS WINDOW PID NAME"; a window gone before it could be asked has PID 0 and no name.
maps=$(grep '^map ' "$work/maps.log")
echo "windows mapped:"; echo "${maps:-none}"
titled=$(printf '%s\n' "$maps" | awk '$5 == "DuvraEdit" && NF == 5')
[ "$(printf '%s\n' "$titled" | grep -c '^map ')" -eq 1 ] || { echo "expected one window titled DuvraEdit"; exit 1; }
[ "$(printf '%s\n' "$titled" | awk '{ print $4 }')" = "$started" ] || { echo "it is not the program's"; exit 1; }
! printf '%s\n' "$maps" | awk 'NF == 4 && $4 == 0' | grep -q . ||
  { echo "a window was mapped and gone before it could be asked its title"; exit 1; }
echo "one window titled DuvraEdit mapped, the program's"
