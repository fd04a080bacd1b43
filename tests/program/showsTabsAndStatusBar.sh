#!/usr/bin/env bash
# With an empty settings folder the program opens one 800 x 600 window with the five tabs in order and the
# status bar's lights; a click on the third tab shows the Settings page; after closing, the settings file
# holds the window size. Screenshots of the whole screen are left in the work folder to be looked at.
set -u
source "$(dirname "$0")/lib.sh"
program_start "$1" "$2" "$3" || exit 1
program_wait_window || exit 1
fail() { echo "$*"; program_close; exit 1; }

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 800x600"

import -window root "$work/started.png"
import -window "$window" "$work/window.png"
mapfile -t tabs < <(program_tab_centres "$work/window.png")
[ "${#tabs[@]}" -eq 5 ] || fail "expected five tabs, found ${#tabs[@]} (${tabs[*]})"

# The captions, told apart by the widths they give their tabs: narrowest to widest Settings, Edit Patch,
# Edit Patch-Setup, Firmware/Backup/Info, Patch/Pattern/Sequence; tabs in another order rank otherwise.
mapfile -t widths < <(program_tab_widths "$work/window.png")
order=$(for i in 0 1 2 3 4; do echo "${widths[$i]} $i"; done | sort -n | awk '{ printf "%s", $2 }')
[ "$order" = "20143" ] || fail "the tab widths (${widths[*]}) do not rank as the five captions do"

# The lights, from the right: pending (orange while lit), then four activity lights (bright or dark green).
read -r r g b < <(program_pixel "$work/window.png" 792 592)
[ "$r" -gt 150 ] && [ "$g" -gt 60 ] && [ "$g" -lt "$r" ] && [ "$b" -lt 60 ] ||
  fail "the pending light is not orange: $r $g $b"
for x in 776 760 744 728; do
  read -r r g b < <(program_pixel "$work/window.png" "$x" 592)
  [ "$g" -gt 100 ] && [ "$g" -gt $((2 * r)) ] && [ "$g" -gt $((2 * b)) ] ||
    fail "the activity light at x $x is not green: $r $g $b"
done

# The Settings page is the one with the colour selector: hundreds of colours where the empty page has few.
xdotool mousemove --window "$window" "${tabs[2]}" 15 click 1
colours=0
for _ in $(seq 1 50); do
  import -window "$window" "$work/window.png"
  colours=$(convert "$work/window.png" -crop 800x550+0+32 +repage -format %k info:)
  [ "$colours" -gt 500 ] && break
  sleep 0.1
done
import -window root "$work/settings.png"
[ "$colours" -gt 500 ] || fail "the Settings page did not show after clicking its tab ($colours colours)"

program_close || exit 1
settings="$HOME/.config/DuvraEdit/DuvraEdit.settings"
grep -q '<VALUE name="windowWidth" val="800"/>' "$settings" &&
  grep -q '<VALUE name="windowHeight" val="600"/>' "$settings" ||
  { echo "the settings file does not hold the window size:"; cat "$settings"; exit 1; }
echo "five tabs in order, status bar lights, Settings page shown, window size saved"
