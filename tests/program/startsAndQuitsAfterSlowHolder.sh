#!/usr/bin/env bash
# The helper that keeps the window-manager atoms alive may be slow to start on a busy machine: the program
# is still started only after the atoms exist, so it announces the close protocol and its window closes.
set -u
source "$(dirname "$0")/lib.sh"
holder_delay_ms=1500
program_start "$1" "$2" "$3" || exit 1
program_wait_window || exit 1
program_close || exit 1
echo "one window, clean exit, after a holder that took 1.5 s to start"
