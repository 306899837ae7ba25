#!/usr/bin/env bash
# The desktop player's picture while its window is being resized, in a virtual X display: the loop
# is paused as long as the size keeps changing, yet every expose draws the scene at the new size,
# so no screenshot taken during the drag shows a black drawing area.
# Usage: kqplayer_resize_test.sh KQPLAYER DEMO_FOLDER SCREENSHOT_FOLDER
set -uo pipefail

player=$1
demo=$2
shots=$3
tools=(import convert)
# shellcheck source=virtual_display.sh
source "$(dirname "$0")/virtual_display.sh"
export LC_ALL=C.UTF-8

GREY="#808080"
BLACK="#000000"

pixel() { convert "$shots/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1; }

(cd "$demo" && exec "$player") >"$work/player.log" 2>&1 &
player_pid=$!
wait_for_player_window
eval "$(xdotool getwindowgeometry --shell "$window")"
menu_height=$((HEIGHT - 480))
start_width=$WIDTH

# The program's scene is up once the area's centre shows its grey background.
shown=""
for _ in $(seq 60); do
  import -window root "$shots/resize-start.png" || fail "screenshot failed"
  shown=$(pixel resize-start $((X + WIDTH / 2)) $((Y + menu_height + 240)))
  [ "$shown" = "$GREY" ] && break
  sleep 0.25
done
[ "$shown" = "$GREY" ] || fail "the drawing area shows $shown before the resize, not the grey background"

# The drag: a new width every 60 ms (the player's pause lasts until the size stood still for a
# while), screenshots in between, each checked at the centre and at the quarter points of the
# drawing area it was taken at. A part of the window the X server has just added shows nothing
# until the next present: a black point counts when a screenshot 150 ms later still shows it.
(
  for step in $(seq 1 60); do
    xdotool windowsize "$window" $((start_width + 4 * step)) "$HEIGHT" 2>/dev/null
    sleep 0.06
  done
) &
drag_pid=$!

# Prints the points of screenshot $1 that are black, as "fx/4,fy/4".
black_points() {
  import -window root "$shots/$1.png" || fail "screenshot $1 failed"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  area_height=$((HEIGHT - menu_height))
  for point in "2 2" "1 1" "3 1" "1 3" "3 3"; do
    read -r fx fy <<<"$point"
    colour=$(pixel "$1" $((X + WIDTH * fx / 4)) $((Y + menu_height + area_height * fy / 4)))
    [ "$colour" = "$BLACK" ] && echo "$fx/4,$fy/4"
  done
}

black=0
checked=0
for shot in $(seq 1 8); do
  sleep 0.35
  kill -0 "$drag_pid" 2>/dev/null || break
  checked=$((checked + 5))
  [ -z "$(black_points "resize-$shot")" ] && continue
  sleep 0.15
  still=$(black_points "resize-$shot-again")
  if [ -n "$still" ]; then
    black=$((black + $(echo "$still" | wc -l)))
    echo "screenshot resize-$shot-again: black at" $still "of the drawing area"
  fi
done
wait "$drag_pid"
kill -0 "$player_pid" 2>/dev/null || fail "the player ended during the resize"
[ "$checked" -gt 0 ] || fail "the drag ended before any screenshot"
[ "$black" -eq 0 ] || fail "$black of $checked points were black while the window was resized"

xdotool mousemove $((X + WIDTH / 2)) $((Y + menu_height + 100))
xdotool key Escape
wait_for_player_exit "Escape did not end the player"
echo "ok: no black drawing area in $checked points of the screenshots taken while resizing"
exit 0
