#!/usr/bin/env bash
# Runs the tests of a Windows build folder under wine, as `make test` does:
#   scripts/windows-tests.sh BUILD [ctest options...]
#
# Wine runs as a Japanese Windows (LANG=ja_JP.UTF-8, code page 932) in a prefix inside BUILD
# (BUILD/wineprefix), with one virtual desktop of 1024x768 on an X server without a screen. One
# wine server is started first and kept for the whole run: each test program then starts in tens
# of milliseconds instead of seconds, and no helper process of wine holds ctest's output open. The
# server is ended on every way out.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD [ctest options...]}" && pwd)
shift

# The rest runs on an X server of its own.
if [ -z "${DTG_UNDER_XVFB:-}" ]; then
    DTG_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$@"
fi

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

mkdir -p "$WINEPREFIX"
trap '"$wineserver" -k 2> /dev/null || true' EXIT
"$wineserver" -p
"$wine" wineboot -i > /dev/null 2>&1
# One virtual desktop: a window that is hidden or destroyed then waits for no window manager.
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f > /dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f > /dev/null 2>&1

# The desktop's own process is started here, away from ctest: started by a test program, it would
# inherit that test's output and could hold ctest waiting until it ends by itself.
"$wine" explorer /desktop=Default,1024x768 < /dev/null > /dev/null 2>&1 &

# The window tests run first, on their own: once a console program has had a Ctrl-C event (the
# console tests send one), every window a later program makes lingers about 20 s at its end.
# The test that sends the Ctrl-C event runs last and alone: a test program that wine started
# beside it has been seen to end at once, without a line of output.
# The window tests drive wine's own menus and dialogs through their modal loops; on a slow machine
# one of them has been seen to fail once in a whole run and pass when run again, where no fault of
# the program's could be found. A window test that fails runs again, up to three times in all: a
# fault of the program's fails every time.
cd "$build"
status=0
ctest --output-on-failure -L win32-window --repeat until-pass:3 "$@" || status=$?
ctest --output-on-failure -LE win32-window -E ConsoleCtrlCTest "$@" || status=$?
ctest --output-on-failure -R ConsoleCtrlCTest || status=$?
exit "$status"
