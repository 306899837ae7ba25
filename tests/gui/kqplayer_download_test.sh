#!/usr/bin/env bash
# The download menu command where no program can open the address (no handler registered, no
# desktop opener on the path), in a virtual X display: the player says so in a box captioned
# " KQ Player 2005", and runs on once it is dismissed.
# Usage: kqplayer_download_test.sh KQPLAYER DEMO_FOLDER SCREENSHOT_FOLDER
set -uo pipefail

player=$1
demo=$2
shots=$3
tools=(import)
# shellcheck source=virtual_display.sh
source "$(dirname "$0")/virtual_display.sh"
export LC_ALL=C.UTF-8
CAPTION='^ KQ Player 2005$'

# No browser anywhere: an empty data folder for the handler look-up, an empty path for the opener.
mkdir -p "$work/data" "$work/bin"
(cd "$demo" && XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data" XDG_CONFIG_HOME="$work/data" \
  PATH="$work/bin" exec "$player") >"$work/player.log" 2>&1 &
player_pid=$!
wait_for_player_window
eval "$(xdotool getwindowgeometry --shell "$window")"
menu_height=$((HEIGHT - 480))
sleep 0.5

# The second menu ("その他") holds the one download entry.
xdotool mousemove $((X + 95)) $((Y + menu_height / 2)) click 1
sleep 0.5
xdotool key Down Return

box=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --name "$CAPTION" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$HEIGHT" -lt 300 ] && box=$id
  done
  [ -n "$box" ] && break
  kill -0 "$player_pid" 2>/dev/null || fail "the player ended on the download command"
  sleep 0.1
done
[ -n "$box" ] || fail "the download command without a browser showed no box captioned ' KQ Player 2005'"
import -window "$box" "$shots/download-failed.png" || fail "screenshot of the box failed"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "$CAPTION" 2>/dev/null | grep -qx "$box" || break
  sleep 0.1
done
xdotool search --onlyvisible --name "$CAPTION" 2>/dev/null | grep -qx "$box" && fail "Enter did not close the box"
sleep 0.3
kill -0 "$player_pid" 2>/dev/null || fail "the player ended after the box"

eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool key Escape
wait_for_player_exit "Escape did not end the player"
echo "ok: the download command without a browser says so in a box, and the player runs on"
exit 0
