#!/usr/bin/env bash
# The Debian package made by CPack from the built tree, unpacked into a throwaway root: it holds the
# programs, the desktop entry, the metainfo, the icon and the man pages, each valid; its
# dependencies are installed Debian packages and cover every shared library the programs link; the
# installed kqheadless and kqdump play and read the demo exactly as the built ones do.
# Usage: deb_package_test.sh CPACK BUILD_DIR DEMO_DIR KQHEADLESS KQDUMP PROGRAM...
# Exits 77 (skipped) where the Debian packaging tools are missing.
set -uo pipefail

cpack=$1
build=$2
demo=$3
built_headless=$4
built_dump=$5
shift 5
programs=("$@")

for tool in dpkg-deb dpkg-query dpkg-shlibdeps desktop-file-validate appstreamcli readelf man; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package, from the tree as built: cpack installs it into its own staging folder.
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not make the package"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${#debs[@]} packages: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }

# Every program in bin, with its man page, and no run path into the build tree.
for program in "${programs[@]}"; do
  binary=$root/usr/bin/$program
  if [ ! -x "$binary" ]; then
    fail "usr/bin/$program is missing"
    continue
  fi
  if readelf -d "$binary" | grep -Eq 'RPATH|RUNPATH'; then
    fail "usr/bin/$program keeps a run path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
  fi
  page=$root/usr/share/man/man1/$program.1
  if [ ! -f "$page" ]; then
    fail "the man page $program(1) is missing"
  else
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program(1) formats with warnings: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q "^NAME" ||
      fail "$program(1) has no NAME section"
  fi
done
extra=$(find "$root/usr/bin" -type f | sed "s|$root/usr/bin/||" | sort | tr '\n' ' ')
[ "$extra" = "$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ')" ] ||
  fail "usr/bin holds $extra, not ${programs[*]}"

# The desktop entry and the metainfo, where the desktop player is built.
if printf '%s\n' "${programs[@]}" | grep -qx kqplayer; then
  desktop=$root/usr/share/applications/kqplayer.desktop
  metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null | head -n 1)
  if [ ! -f "$desktop" ]; then
    fail "the desktop entry is missing"
  else
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
    grep -qx 'Exec=kqplayer %f' "$desktop" || fail "the desktop entry does not open a path with kqplayer"
    grep -qx 'Icon=kqplayer' "$desktop" || fail "the desktop entry does not name the kqplayer icon"
    types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n')
    for type in inode/directory application/zip application/x-lha application/x-lzh-compressed \
      application/x-7z-compressed application/x-tar application/x-compressed-tar \
      application/x-bzip-compressed-tar application/x-xz-compressed-tar; do
      grep -qx "$type" <<<"$types" || fail "the desktop entry does not open $type"
    done
  fi
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/kqplayer.svg" ] || fail "the scalable icon is missing"
  if [ -z "$metainfo" ]; then
    fail "the metainfo is missing"
  else
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the metainfo"
    grep -q '<launchable type="desktop-id">kqplayer.desktop</launchable>' "$metainfo" ||
      fail "the metainfo does not launch kqplayer.desktop"
    grep -q '@[A-Z_]*@' "$metainfo" && fail "the metainfo keeps an unreplaced @VARIABLE@"
  fi
  # The installed tree as a whole: the metainfo finds its desktop entry and icon.
  appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 || {
    cat "$work/tree.log"
    fail "appstreamcli refuses the installed tree"
  }
fi

# The dependencies: each names an installed Debian package (one of its alternatives), and they
# cover the package of every shared library a program links directly.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package has no dependencies"
declare -A named=()
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
  found=0
  IFS='|' read -ra alternatives <<<"$entry"
  for alternative in "${alternatives[@]}"; do
    name=$(awk '{print $1}' <<<"$alternative")
    named[$name]=1
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" && found=1
  done
  [ $found -eq 1 ] || fail "the dependency '$entry' is no installed package"
done
for program in "${programs[@]}"; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || continue
  for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$binary" | awk -v lib="$library" '$1 == lib {print $3}')
    [ -n "$path" ] || { fail "$program links $library, which is not found"; continue; }
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null)
    owner=${owner%%:*}
    [ -n "$owner" ] || { fail "no package owns $path"; continue; }
    [ -n "${named[$owner]:-}" ] || fail "$program links $library of $owner, which the package does not depend on"
  done
done
for package in fonts-ipafont-mincho libgl1-mesa-dri; do
  [ -n "${named[$package]:-}" ] || fail "the package does not depend on $package"
done

# The installed programs play the demo movie and read its file exactly as the built ones.
run_headless() {
  "$1" --steps 90 --png "90=$2/frame.png" --state "$2/state.json" --audio "$2/sound.wav" "$demo/movie" \
    >"$2/stdout" 2>"$2/stderr"
}
mkdir -p "$work/installed" "$work/built"
run_headless "$root/usr/bin/kqheadless" "$work/installed"
status=$?
[ $status -eq 0 ] || fail "the installed kqheadless ended with $status: $(cat "$work/installed/stderr")"
run_headless "$built_headless" "$work/built"
grep -q '"runMode": 4' "$work/installed/state.json" || fail "the installed kqheadless did not play the demo movie"
grep -q '"movieState": 1' "$work/installed/state.json" || fail "the installed kqheadless has no movie playing"
compared=()
for file in state.json sound.wav frame.png; do
  [ -f "$work/built/$file" ] || continue  # no frame where no offscreen OpenGL can be had
  cmp -s "$work/built/$file" "$work/installed/$file" || fail "the installed kqheadless writes another $file"
  compared+=("$file")
done
"$root/usr/bin/kqdump" "$demo/movie/Data/Movie.KQV" >"$work/installed.json" 2>&1 ||
  fail "the installed kqdump does not read the demo movie"
"$built_dump" "$demo/movie/Data/Movie.KQV" >"$work/built.json" 2>&1
cmp -s "$work/built.json" "$work/installed.json" || fail "the installed kqdump prints another dump"

# Archives open through the archive module, which the package carries where the build has one.
if [ -f "$(dirname "$built_headless")/kq_archive.so" ]; then
  [ -n "$(find "$root/usr/lib" -name kq_archive.so)" ] || fail "the package has no kq_archive.so"
  tar -C "$demo/movie" -cf "$work/movie.tar" Data
  "$root/usr/bin/kqheadless" --no-gl --steps 2 --state "$work/archive.json" "$work/movie.tar" \
    >/dev/null 2>"$work/archive.stderr" ||
    fail "the installed kqheadless does not start in an archive: $(cat "$work/archive.stderr")"
  grep -q '"runMode": 4' "$work/archive.json" 2>/dev/null ||
    fail "the installed kqheadless did not play the demo movie from an archive"
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "OK: $(basename "$deb") installs ${programs[*]}; the installed kqheadless plays the demo movie" \
  "with the same ${compared[*]} as the built one"
