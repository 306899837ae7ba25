#!/usr/bin/env bash
# Smoke test of the desktop player in a virtual X display: the window and its first frame, a key the
# demo program reacts to (and forgets when released in the menu), the size rule, the exit question
# through the menu, and Escape ending the player with code 0.
# Usage: kqplayer_gui_test.sh KQPLAYER DEMO_FOLDER SCREENSHOT_FOLDER
set -uo pipefail

player=$1
demo=$2
shots=$3
tools=(import convert compare)
# shellcheck source=virtual_display.sh
source "$(dirname "$0")/virtual_display.sh"
# Fixed language: the question's buttons then carry the mnemonics _Yes and _No.
export LC_ALL=C.UTF-8

start_player() {
  (cd "$demo" && exec "$player") >"$work/player.log" 2>&1 &
  player_pid=$!
  wait_for_player_window
}

read_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  menu_height=$((HEIGHT - AREA_HEIGHT))
  centre_x=$((X + WIDTH / 2))
  centre_y=$((Y + menu_height + AREA_HEIGHT / 2))
}

screenshot() { import -window root "$shots/$1.png" || fail "screenshot $1 failed"; }

pixel() { convert "$shots/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1; }

# Number of pixels that differ between the same rectangle (WxH+X+Y) of two screenshots.
region_difference() {
  convert "$shots/$1.png" -crop "$3" +repage "$work/a.png"
  convert "$shots/$2.png" -crop "$3" +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1
}

# Waits for the player to end and checks its exit code.
expect_exit_code() {
  wait_for_player_exit "$1: the player is still running"
  [ "$player_exit" -eq 0 ] || fail "$1: exit code $player_exit, expected 0"
}

wait_for_question() {
  question=""
  for _ in $(seq 50); do
    question=$(xdotool search --onlyvisible --name '^ KQ Player 2005$' 2>/dev/null | head -n 1)
    [ -n "$question" ] && break
    sleep 0.1
  done
  [ -n "$question" ] || fail "the exit command showed no question captioned ' KQ Player 2005'"
}

# The first item of the first menu, then down to its fifth entry past the separator: the exit command.
choose_exit_from_menu() {
  xdotool mousemove $((X + 30)) $((Y + menu_height / 2)) click 1
  sleep 0.5
  xdotool key Down Down Down Down Return
}

AREA_HEIGHT=480
GREY="#808080"

# --- First run: window, first frame, a key, the size rule, the question answered No, then Escape.
start_player
read_geometry
[ "$WIDTH" -eq 640 ] || fail "window width $WIDTH, expected a 640-pixel drawing area"
[ "$menu_height" -gt 0 ] || fail "no menu bar above the 480-pixel drawing area (window height $HEIGHT)"
[ "$X" -eq $(((1024 - WIDTH) / 2)) ] || fail "window not centred: left edge at $X"

first_frame=""
for _ in $(seq 60); do
  screenshot first-frame
  first_frame=$(pixel first-frame "$centre_x" "$centre_y")
  [ "$first_frame" = "$GREY" ] && break
  sleep 0.25
done
[ "$first_frame" = "$GREY" ] || fail "the drawing area shows $first_frame, not the grey scene background"
[ "$(pixel first-frame $((X + WIDTH - 10)) $((Y + menu_height / 2)))" != "$GREY" ] ||
  fail "the menu bar is covered by the scene"

# Space: the demo program shows other lines while it is held. Where frames carry the program's text,
# the lines at the bottom of the screen must change.
xdotool mousemove "$centre_x" "$centre_y"
sleep 0.5
screenshot space-released
xdotool keydown space
sleep 0.5
screenshot space-held
xdotool keyup space
sleep 0.3
kill -0 "$player_pid" 2>/dev/null || fail "the player ended on Space"
text_region="600x100+$((X + 10))+$((Y + menu_height + 10))"
bottom_region="600x50+$((X + 10))+$((Y + menu_height + 415))"
blank=$(convert "$shots/space-released.png" -crop "$text_region" +repage -depth 8 -unique-colors txt:- | grep -c '^[0-9]')
if [ "$blank" -gt 1 ]; then
  [ "$(region_difference space-released space-held "$bottom_region")" -gt 0 ] ||
    fail "holding Space did not change the program's lines"
  # Space released while the menu holds the keyboard never reaches the window: the player forgets
  # the keys it had down when the menu took the keyboard, so the program does not see Space held on.
  xdotool keydown space
  sleep 0.5
  xdotool mousemove $((X + 30)) $((Y + menu_height / 2)) click 1
  sleep 0.5
  xdotool keyup space
  xdotool key Escape
  sleep 0.5
  xdotool mousemove "$centre_x" "$centre_y"
  sleep 0.5
  screenshot space-released-in-menu
  kill -0 "$player_pid" 2>/dev/null || fail "the player ended on Space released in the menu"
  [ "$(region_difference space-released space-released-in-menu "$bottom_region")" -eq 0 ] ||
    fail "Space released while the menu was open stays held"
else
  echo "note: frames carry no text yet; Space was delivered but its effect is not visible"
fi

# Dragged 100 pixels wider, the drawing area grows 75 pixels taller; the menu bar stays outside it.
xdotool windowsize "$window" $((WIDTH + 100)) "$HEIGHT"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 740 ] && [ "$HEIGHT" -eq $((menu_height + 555)) ] ||
  fail "after widening to 740 the window is ${WIDTH}x$HEIGHT, expected 740x$((menu_height + 555))"
AREA_HEIGHT=555
read_geometry

# An Escape that dismisses a menu is released over the window afterwards: the player stays.
xdotool mousemove $((X + 30)) $((Y + menu_height / 2)) click 1
sleep 0.5
xdotool key Escape
sleep 0.7
kill -0 "$player_pid" 2>/dev/null || fail "the Escape that closed a menu closed the player"

choose_exit_from_menu
wait_for_question
screenshot exit-question
xdotool key alt+n
for _ in $(seq 30); do
  [ -z "$(xdotool search --onlyvisible --name '^ KQ Player 2005$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^ KQ Player 2005$' 2>/dev/null)" ] || fail "No did not close the question"
sleep 0.5
kill -0 "$player_pid" 2>/dev/null || fail "answering No ended the player"

xdotool mousemove "$centre_x" "$centre_y"
xdotool key Escape
expect_exit_code "Escape"

# --- Second run: the exit command answered Yes (the default button) closes the player.
AREA_HEIGHT=480
start_player
read_geometry
sleep 0.5
choose_exit_from_menu
wait_for_question
xdotool key Return
expect_exit_code "the exit command answered Yes"

echo "ok: window, first frame, keys, size rule, exit question and Escape"
exit 0
