# Shared by the whole-program tests: start DuvraEdit with an empty home under the current display, find its
# one settled window, close it the way a window manager does, and wait for the process to end.
# Usage in a test: source lib.sh; program_start PROGRAM WORKDIR CLOSEWINDOW [WINDOWMAPS]; ...; program_close.
# With WINDOWMAPS every top-level window mapped on the display from before the start on is listed in
# $work/maps.log (see windowMaps.c).

program_start() {
  program=$1 work=$2 closeWindow=$3
  local windowMaps=${4:-}
  rm -rf "$work"; mkdir -p "$work/home"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  # Keeps the window-manager atoms alive on a bare X server, so JUCE announces the close protocol; JUCE
  # asks for them once, when it starts, so the program must not start before they exist.
  # $holder_delay_ms, when a test sets it, makes the holder as slow to start as on a busy machine.
  "$closeWindow" --hold ${holder_delay_ms:-} >"$work/holder.log" 2>&1 &
  holder=$!
  watcher=""
  trap 'kill $holder ${watcher:-} 2>/dev/null; [ -n "${pid:-}" ] && kill -9 $pid 2>/dev/null' EXIT
  program_wait_ready "$work/holder.log" holding $holder "the close helper (x11_close_window --hold)" || return 1
  if [ -n "$windowMaps" ]; then
    "$windowMaps" --log >"$work/maps.log" &
    watcher=$!
    program_wait_ready "$work/maps.log" watching $watcher "the window watcher (x11_window_maps --log)" || return 1
  fi
  "$program" >"$work/out.log" 2>&1 &
  pid=$!
}

# Waits for a helper started in the background to print the line that says it is ready; on a loaded
# machine that can take seconds, so only a generous limit ends the wait.
# Usage: program_wait_ready FILE LINE HELPER-PID WHAT
program_wait_ready() {
  local file=$1 line=$2 helper=$3 what=$4 limit=30
  local deadline=$((SECONDS + limit))
  until grep -qx "$line" "$file" 2>/dev/null; do
    if ! kill -0 "$helper" 2>/dev/null; then
      grep -qx "$line" "$file" 2>/dev/null && return 0
      echo "$what ended before it printed \"$line\"; its output:"; cat "$file"; return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$what did not print \"$line\" within $limit s; the program was not started"; return 1
    fi
    sleep 0.05
  done
}

# Sets $window to the program's one visible top-level window once the same single window has been seen
# twice, half a second apart.
program_wait_window() {
  window=""
  local previous="" found=""
  for _ in $(seq 1 200); do
    found=$(xdotool search --all --onlyvisible --pid "$pid" --name '^DuvraEdit$' 2>/dev/null || true)
    if [ -n "$found" ] && [ "$found" = "$previous" ]; then
      window=$found
      break
    fi
    previous=$found
    sleep 0.5
  done
  if [ -z "$window" ]; then
    echo "no settled window titled DuvraEdit (last seen: ${found:-none})"; cat "$work/out.log"; return 1
  fi
  if [ "$(printf '%s\n' "$window" | wc -l)" -ne 1 ]; then
    echo "expected one DuvraEdit window, found: $window"; return 1
  fi
}

# Asks the window to close and expects the process to end with exit code 0.
program_close() {
  "$closeWindow" "$window" || { echo "could not send the close request"; return 1; }
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not exit after its window was closed"
    # Where it hangs is what a later reader needs; gdb is there on developer machines and in CI.
    command -v gdb >/dev/null && gdb -p "$pid" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)'
    cat "$work/out.log"
    kill -9 "$pid"; return 1
  fi
  wait "$pid"; local rc=$?
  pid=""
  [ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$work/out.log"; return 1; }
}

# Prints the red, green and blue of one pixel of a picture, in decimal.
program_pixel() {
  local hex
  hex=$(convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR == 2 { print substr($3, 2, 6) }')
  echo $((16#${hex:0:2})) $((16#${hex:2:2})) $((16#${hex:4:2}))
}

# Prints the middle x of each tab of a tab bar along the top of a window picture, left to right. Tabs are
# told apart by the 1-px outlines drawn at both sides of each and the gap between them, darker than the
# light grey tabs of a first run and than the yellow front tab; row 3 lies below the top outline and above
# the captions.
program_tab_centres() {
  program_tab_spans "$1" | awk '{ print int(($1 + $2) / 2) }'
}

# Prints the inner width of each tab, between its outlines, left to right, as program_tab_centres finds them.
program_tab_widths() {
  program_tab_spans "$1" | awk '{ print $2 - $1 - 1 }'
}

# Prints the first and last x between the outlines of each tab: "left right", one tab a line.
program_tab_spans() {
  local file=$1 width
  width=$(identify -format %w "$file")
  convert "$file" -crop "${width}x1+0+3" +repage -depth 8 txt:- |
    awk 'NR > 1 {
        split($1, p, ","); x = p[1] + 0
        rgb = $2; gsub(/[()]/, "", rgb); split(rgb, c, ",")
        if ((30 * c[1] + 59 * c[2] + 11 * c[3]) / 100 >= 205) next
        if (n == 0 || x - last > 3) starts[n++] = x
        ends[n - 1] = x; last = x
      }
      END { for (i = 0; i + 1 < n; i++) print ends[i], starts[i + 1] }'
}
