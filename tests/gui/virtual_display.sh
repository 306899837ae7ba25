# Sourced by the desktop player's GUI tests: checks the tools and the inputs, starts a virtual X
# display, and cleans up on exit. Expects `player`, `demo`, `shots` and the array `tools` to be set;
# leaves `work` (a scratch folder), `player_pid` (for the caller to fill) and DISPLAY set, and
# gives `fail MESSAGE`, `wait_for_player_window` and `wait_for_player_exit`.
SKIP=77

for tool in Xvfb xdotool "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit $SKIP
  fi
done
[ -x "$player" ] || { echo "FAIL: no player at $player"; exit 1; }
[ -f "$demo/Data/Program.KQS" ] || { echo "FAIL: no demo program in $demo"; exit 1; }

work=$(mktemp -d)
mkdir -p "$shots"
xvfb_pid=""
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$work/player.log" ] && sed 's/^/  player: /' "$work/player.log"
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(tr -d '\n' <"$work/display")"

# Waits for the player started as `player_pid` to show its window titled " kqplayer" (the title a
# started program gives) and sets `window`.
wait_for_player_window() {
  window=""
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^ kqplayer$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && return
    kill -0 "$player_pid" 2>/dev/null || fail "the player ended before showing its window"
    sleep 0.1
  done
  fail "no window titled ' kqplayer' (the title a started program gives)"
}

# Waits up to 10 s for the player started as `player_pid` to end, failing with MESSAGE when it does
# not; leaves its exit status in `player_exit`.
wait_for_player_exit() {
  for _ in $(seq 100); do
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$player_pid" 2>/dev/null && fail "$1"
  wait "$player_pid"
  player_exit=$?
  player_pid=""
}
