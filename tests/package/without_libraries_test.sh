#!/usr/bin/env bash
# A build without the desktop and media libraries: configured with GTK, SDL2, FluidSynth and FFmpeg
# off, it says so, still has kqheadless and kqdump (and not kqplayer), links neither of them to any
# of those libraries, and compiles the files that choose what to use; configured with SDL2 off
# only, it compiles the silent desktop player. Only a few objects are compiled, not the tree.
# Usage: without_libraries_test.sh CMAKE SOURCE_DIR WORK_DIR
set -uo pipefail

cmake=$1
source=$2
work=$3

if ! command -v ninja >/dev/null; then
  echo "SKIP: ninja is not installed"
  exit 77
fi

mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# configure NAME OPTION...: a fresh build folder under WORK_DIR configured with the options.
configure() {
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  if ! "$cmake" -S "$source" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_WERROR=ON \
    -DKQ_BUILD_BENCH=OFF "$@" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    fail "$name: configure failed"
    return 1
  fi
}

# compile NAME SOURCE_FILE...: compiles the object files of the given sources only.
compile() {
  local name=$1
  shift
  local objects=()
  for file in "$@"; do
    # backends/headless/x.cpp is compiled to backends/CMakeFiles/<target>.dir/headless/x.cpp.o
    local object
    object=$(ninja -C "$work/$name" -t targets all |
      sed -n "s|^\(${file%%/*}/CMakeFiles/[^/]*\.dir/${file#*/}\.o\): .*|\1|p" | head -n 1)
    [ -n "$object" ] || { fail "$name: no object is built from $file"; continue; }
    objects+=("$object")
  done
  [ ${#objects[@]} -eq 0 ] && return
  ninja -C "$work/$name" "${objects[@]}" >"$work/$name-compile.log" 2>&1 || {
    cat "$work/$name-compile.log"
    fail "$name: ${objects[*]} do not compile"
  }
}

if configure none -DKQ_WITH_GTK=OFF -DKQ_WITH_SDL2=OFF -DKQ_WITH_FLUIDSYNTH=OFF -DKQ_WITH_FFMPEG=OFF \
  -DKQ_WITH_LIBARCHIVE=OFF; then
  for name in GTK SDL2 FLUIDSYNTH FFMPEG LIBARCHIVE; do
    grep -q "Building without $name (KQ_WITH_$name=OFF)" "$work/none.log" ||
      fail "the configure output does not say the build is without $name"
  done
  targets=$(ninja -C "$work/none" -t targets all | sed -n 's/^\([^:]*\): .*/\1/p')
  for program in kqheadless kqdump; do
    grep -qx "$program" <<<"$targets" || fail "no $program without the libraries"
    link=$(ninja -C "$work/none" -t commands "$program" | grep -E -- "-o ([^ ]*/)?$program( |$)" | tail -n 1)
    [ -n "$link" ] || fail "no link command for $program"
    for library in gtk-3 SDL2 fluidsynth avcodec avformat swscale libarchive -larchive kq_archive kq_gtk kq_sdl kq_fluidsynth kq_ffmpeg; do
      grep -q -- "$library" <<<"$link" && fail "$program links $library in a build without it"
    done
  done
  for target in kqplayer kq_gtk kq_sdl kq_fluidsynth kq_ffmpeg kq_gtk_input kq_archive; do
    grep -qx "$target" <<<"$targets" && fail "$target is built without its library"
  done
  grep -q 'gui\.kqplayer' "$work/none/tests/CTestTestfile.cmake" && fail "the GUI tests are added without kqplayer"
  compile none backends/headless/headless_runner.cpp programs/kqdump/main.cpp \
    tests/unit/media/fluid_midi_synth_test.cpp tests/unit/media/ffmpeg_video_decoder_test.cpp \
    tests/unit/gtk/key_mapping_test.cpp backends/archive/start_path.cpp tests/unit/archive/start_path_test.cpp
fi

if configure no_sdl -DKQ_WITH_SDL2=OFF -DKQ_BUILD_TESTS=OFF; then
  targets=$(ninja -C "$work/no_sdl" -t targets all | sed -n 's/^\([^:]*\): .*/\1/p')
  grep -qx kqplayer <<<"$targets" || fail "no kqplayer without SDL2"
  grep -qx kq_sdl <<<"$targets" && fail "kq_sdl is built without SDL2"
  compile no_sdl programs/kqplayer/main.cpp
fi

rm -rf "${work:?}/none" "${work:?}/no_sdl"
if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "OK: kqheadless and kqdump configure and compile without GTK, SDL2, FluidSynth and FFmpeg"
