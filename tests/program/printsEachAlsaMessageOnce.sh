#!/usr/bin/env bash
# Runs the program for a few seconds of device-list refreshes (one a second) and expects every message of
# alsa-lib on its output at most once. Without an ALSA sequencer, as on these machines, alsa-lib complains
# at every refresh; the first complaint must still be shown.
set -u
source "$(dirname "$0")/lib.sh"
program_start "$1" "$2" "$3" || exit 1
program_wait_window || exit 1
sleep 4
program_close || exit 1

repeated=$(grep '^ALSA lib' "$work/out.log" | sort | uniq -d)
if [ -n "$repeated" ]; then
  echo "ALSA messages shown more than once:"; grep '^ALSA lib' "$work/out.log" | sort | uniq -c; exit 1
fi
if [ ! -e /dev/snd/seq ]; then
  count=$(grep -c '^ALSA lib.*open /dev/snd/seq failed' "$work/out.log")
  [ "$count" -eq 1 ] || { echo "expected the missing sequencer reported once, got $count:"; cat "$work/out.log"; exit 1; }
fi
echo "each ALSA message once"
