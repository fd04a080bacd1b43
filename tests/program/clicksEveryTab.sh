#!/usr/bin/env bash
# On a first run (no settings file) the pages are opaque light grey, not see-through over the window's dark
# background. Each of the five tabs, clicked in turn, comes to the front in yellow; the Settings page's
# combo boxes show their red bar. In a debug build the program starts and stops without a JUCE assertion.
# A screenshot of every tab is left in the work folder to be looked at.
set -u
source "$(dirname "$0")/lib.sh"
program_start "$1" "$2" "$3" || exit 1
program_wait_window || exit 1
fail() { echo "$*"; program_close; exit 1; }

near() { # near VALUE EXPECTED TOLERANCE
  [ "$1" -ge $(($2 - $3)) ] && [ "$1" -le $(($2 + $3)) ]
}

import -window "$window" "$work/window.png"
mapfile -t spans < <(program_tab_spans "$work/window.png")
[ "${#spans[@]}" -eq 5 ] || fail "expected five tabs, found ${#spans[@]}"

# The page's margins below the tabs: the first run's "dddddd" is an opaque light grey.
for point in "4 40" "400 578" "794 300"; do
  read -r r g b < <(program_pixel "$work/window.png" $point)
  near "$r" 221 2 && near "$g" 221 2 && near "$b" 221 2 || fail "the page at $point is $r $g $b, not light grey"
done

is_front() { # is_front PICTURE TAB: the tab's inside, clear of its caption, is the highlight yellow
  local left
  left=$(echo "${spans[$2]}" | awk '{ print $1 + 2 }')
  read -r r g b < <(program_pixel "$1" "$left" 5)
  near "$r" 255 3 && near "$g" 241 3 && near "$b" 45 3
}

names=(edit-patch edit-patch-setup settings librarian firmware)
for tab in 0 1 2 3 4; do
  centre=$(echo "${spans[$tab]}" | awk '{ print int(($1 + $2) / 2) }')
  xdotool mousemove --window "$window" "$centre" 15 click 1
  front=no
  for _ in $(seq 1 50); do
    import -window "$window" "$work/window.png"
    if is_front "$work/window.png" "$tab"; then front=yes; break; fi
    sleep 0.1
  done
  [ "$front" = yes ] || fail "tab $tab is not yellow after clicking it"
  for other in 0 1 2 3 4; do
    [ "$other" -eq "$tab" ] && continue
    ! is_front "$work/window.png" "$other" || fail "tab $other is yellow while tab $tab is in front"
  done
  cp "$work/window.png" "$work/tab-$tab-${names[$tab]}.png"

  if [ "$tab" -eq 2 ]; then
    # The MIDI channel combo box, in the first rows at the left: a column of at least 10 red pixels.
    bar=$(convert "$work/window.png" -crop 400x100+0+32 +repage -depth 8 txt:- |
      awk 'NR > 1 {
          split($1, p, ","); rgb = $2; gsub(/[()]/, "", rgb); split(rgb, c, ",")
          if (c[1] > 120 && c[2] < 60 && c[3] < 60) count[p[1]]++
        }
        END { best = 0; for (x in count) if (count[x] > best) best = count[x]; print best }')
    [ "$bar" -ge 10 ] || fail "no combo box on the Settings page shows its red bar (longest red column: $bar)"
  fi
done

program_close || exit 1
if grep -q "JUCE Assertion failure" "$work/out.log"; then
  echo "JUCE assertions while running:"; grep "JUCE Assertion failure" "$work/out.log"; exit 1
fi
echo "first run light grey, every tab in front in yellow, the Settings combo boxes' red bar, no assertion"
