#!/usr/bin/env bash
# The desktop player playing the demo movie chain in real time in a virtual X display for a while
# (600 seconds unless KQ_SOAK_SECONDS says otherwise): its resident memory, sampled every 5 seconds,
# stays within 5 % after the first minute, and the window still shows the movie at the end.
# Usage: kqplayer_soak_test.sh KQPLAYER DEMO_MOVIE_FOLDER SCREENSHOT_FOLDER
set -uo pipefail

player=$1
movie=$2
shots=$3
# The shared display set-up checks for the demo program: it sits beside the movie.
demo="$(dirname "$movie")/program"
tools=(import convert)
# shellcheck source=virtual_display.sh
source "$(dirname "$0")/virtual_display.sh"
export LC_ALL=C.UTF-8
# Mesa's software rasteriser threads fill pools of their own over the first minutes, more the more
# cores the machine has; rasterising on the drawing thread leaves the player's own memory.
export LP_NUM_THREADS=0

seconds=${KQ_SOAK_SECONDS:-600}
[ -f "$movie/Data/Movie.KQV" ] || fail "no demo movie in $movie"
page_kib=$(($(getconf PAGESIZE) / 1024))

rm -f "$shots/soak-memory.txt"
(cd "$movie" && exec "$player") >"$work/player.log" 2>&1 &
player_pid=$!

resident() { awk -v page="$page_kib" '{print $2 * page}' "/proc/$player_pid/statm" 2>/dev/null; }

least=""
most=0
elapsed=0
while [ "$elapsed" -lt "$seconds" ]; do
  sleep 5
  elapsed=$((elapsed + 5))
  kill -0 "$player_pid" 2>/dev/null || fail "the player ended after ${elapsed} s"
  kib=$(resident)
  [ -n "$kib" ] || fail "no memory figure for the player"
  echo "$elapsed $kib" >>"$shots/soak-memory.txt"
  [ "$elapsed" -le 60 ] && continue
  if [ -z "$least" ] || [ "$kib" -lt "$least" ]; then least=$kib; fi
  if [ "$kib" -gt "$most" ]; then most=$kib; fi
done

[ -n "$(xdotool search --onlyvisible --name '^ kqplayer$' 2>/dev/null)" ] || fail "no player window at the end"
import -window root "$shots/soak-end.png" || fail "screenshot at the end failed"
colours=$(convert "$shots/soak-end.png" -format '%k' info:)
[ "$colours" -gt 50 ] || fail "the window shows $colours colours at the end: no movie"

if [ -n "$least" ]; then
  [ $((most * 100)) -le $((least * 105)) ] ||
    fail "resident memory grew from $least to $most KiB after the first minute (samples in $shots/soak-memory.txt)"
fi
echo "ok: ${seconds} s of the demo movie, resident memory ${least:-?}-${most} KiB after the first minute"
exit 0
