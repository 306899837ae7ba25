#!/usr/bin/env bash
# The desktop player where no OpenGL context can be had (GDK_GL=disable) in a virtual X display: it
# shows the device error with the error icon, then the start-up failure without an icon, each
# dismissed with Enter, and ends with exit code 255 (-1) without running the program.
# Usage: kqplayer_no_gl_test.sh KQPLAYER DEMO_FOLDER SCREENSHOT_FOLDER
set -uo pipefail

player=$1
demo=$2
shots=$3
tools=(import convert)
# shellcheck source=virtual_display.sh
source "$(dirname "$0")/virtual_display.sh"
export LC_ALL=C.UTF-8
export GDK_GL=disable

CAPTION='^ KQ Player 2005$'

# A visible box captioned " KQ Player 2005" other than `$1` (a box is far lower than the main window,
# which has the same caption until start-up is done).
find_box() {
  local id
  for id in $(xdotool search --onlyvisible --name "$CAPTION" 2>/dev/null); do
    [ "$id" = "${1:-}" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ "$HEIGHT" -lt 300 ]; then
      echo "$id"
      return
    fi
  done
}

wait_for_box() {
  box=""
  for _ in $(seq 100); do
    box=$(find_box "${1:-}")
    [ -n "$box" ] && return
    kill -0 "$player_pid" 2>/dev/null || fail "the player ended before showing $2"
    sleep 0.1
  done
  fail "no box captioned ' KQ Player 2005' for $2"
}

# Pixels of the box's screenshot close to the error icon's red.
red_pixels() {
  convert "$shots/$1.png" -fuzz 25% -fill black +opaque '#cc0000' -fill white -opaque '#cc0000' \
    -format '%[fx:round(mean*w*h)]' info:
}

dismiss() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$CAPTION" 2>/dev/null | grep -qx "$1" || return
    sleep 0.1
  done
  fail "Enter did not close $2"
}

(cd "$demo" && exec "$player") >"$work/player.log" 2>&1 &
player_pid=$!

wait_for_box "" "the device error"
first=$box
sleep 0.3
import -window "$first" "$shots/no-gl-device-error.png" || fail "screenshot of the device error failed"
eval "$(xdotool getwindowgeometry --shell "$first")"
first_width=$WIDTH
[ "$(red_pixels no-gl-device-error)" -gt 100 ] || fail "the device error shows no error icon"
dismiss "$first" "the device error"

wait_for_box "$first" "the start-up failure"
second=$box
sleep 0.3
import -window "$second" "$shots/no-gl-startup-failed.png" || fail "screenshot of the start-up failure failed"
eval "$(xdotool getwindowgeometry --shell "$second")"
# The one-line failure is narrower than the two-line device message, and has no icon.
[ "$WIDTH" -lt "$first_width" ] || fail "the second box is not the short failure message (${WIDTH} >= $first_width)"
[ "$(red_pixels no-gl-startup-failed)" -eq 0 ] || fail "the start-up failure shows an icon"
[ -z "$(xdotool search --onlyvisible --name '^ kqplayer$' 2>/dev/null)" ] || fail "the program was started"
dismiss "$second" "the start-up failure"

wait_for_player_exit "the player is still running after both messages"
[ "$player_exit" -eq 255 ] || fail "exit code $player_exit, expected 255 (-1)"

echo "ok: without OpenGL the device error, then the start-up failure, then exit code -1"
exit 0
