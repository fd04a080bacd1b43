#!/usr/bin/env bash
# Starts the built program with an empty home, checks that it shows one window titled "DuvraEdit",
# closes that window the way a window manager does, and expects a clean exit.
set -u
source "$(dirname "$0")/lib.sh"
program_start "$1" "$2" "$3" || exit 1
program_wait_window || exit 1
import -window root "$work/screenshot.png" 2>/dev/null || true
program_close || exit 1
echo "one window, clean exit"
