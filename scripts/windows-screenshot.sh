#!/usr/bin/env bash
# Renders the Win32 window under wine (as a Japanese Windows, in an X server without a screen)
# into a PNG for the README: the window shows a sample folder, progress and status line, and its
# client area is cut out of a screen grab. With --restore, the list of backups of the window's
# menu instead, with sample rows, its frame and caption included.
# Usage: scripts/windows-screenshot.sh BUILD PNG [--restore]   (BUILD: a build made with
# cmake/mingw-w64-x86_64.cmake; the wine prefix of the picture is kept in BUILD/screenshot-prefix)
set -euo pipefail

if [ "${1:-}" != --in-x-server ]; then
    build=$(cd "$1" && pwd)
    png=$2
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --in-x-server "$build" "$build/screenshot.png" \
        "${3:-}"
    mv "$build/screenshot.png" "$png"
    echo "$png: $(cat "$build/screenshot-rect.txt")"
    exit 0
fi

# In the X server: wine draws the window, imagemagick grabs it.
build=$2
grab=$3
shot=--screenshot
desktop=720x230
if [ "${4:-}" = --restore ]; then
    shot=--screenshot-restore
    desktop=720x330
fi
exe=$build/src/win/dtg-integrate.exe
rect=$build/screenshot-rect.txt
wine=/usr/lib/wine/wine64
export WINEPREFIX=$build/screenshot-prefix WINEDEBUG=-all LANG=ja_JP.UTF-8
rm -f "$rect" "$grab"

mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k || true' EXIT
"$wine" wineboot -i > /dev/null 2>&1
# The sample folder exists, so that the window's own activation shows it too.
mkdir -p "$WINEPREFIX/drive_c/QUILM_VORANDE Analysis"
# A desktop of its own, larger than the window, with nothing else on it.
"$wine" explorer /desktop=shot,$desktop "$exe" "$shot" "Z:${rect//\//\\}" &
for _ in $(seq 1 200); do
    [ -s "$rect" ] && break
    sleep 0.1
done
if [ ! -s "$rect" ]; then
    echo "the window did not show" >&2
    exit 1
fi
# The rest of the first paint lands before the grab.
sleep 1
import -window root -crop "$(cat "$rect")" +repage "$grab"
