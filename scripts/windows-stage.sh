#!/usr/bin/env bash
# Stages the Windows program folder that both packages carry (the zip by windows-package.sh, the
# installer by windows-msi.sh): the window program, the console program, an example settings file
# as a Windows installer writes it (CP932, CRLF), and the licence texts of everything the programs
# contain.
# Usage: scripts/windows-stage.sh BUILD DIR   (BUILD: a build made with
# cmake/mingw-w64-x86_64.cmake; DIR: the folder to fill, made when missing)
set -euo pipefail
build=$1
top=$2

mkdir -p "$top/licenses"

# The programs, without their debug symbols.
x86_64-w64-mingw32-strip -o "$top/dtg-integrate.exe" "$build/src/win/dtg-integrate.exe"
x86_64-w64-mingw32-strip -o "$top/dtg-integrate-cli.exe" "$build/dtg-integrate-cli.exe"

# Text files for Windows: CRLF line ends.
crlf() { sed 's/\r*$/\r/'; }

# The settings file, placed beside the programs. The profile functions read it in the system's
# code page, which is CP932 on a Japanese Windows.
crlf <<'INI' | iconv -f UTF-8 -t CP932 > "$top/dtg-integrate.INI"
[VORANDE]
; 解析プログラムの実行ファイル名：このプログラムが動いている間は統合できません
EXENAME=VORANDE.EXE
; 解析ソフトのインストールフォルダ（quilm_sqlite_db を含むフォルダ）
INSTALLPATH=C:\QUILM_VORANDE Analysis
INI

# The licence texts, as Debian records them for the sources that were compiled in.
licence() {  # NAME FILE...
    local name=$1
    shift
    cat "$@" | crlf > "$top/licenses/$name.txt"
}
licence SQLite /usr/share/doc/libsqlite3-0/copyright
licence mingw-w64-runtime-and-winpthreads /usr/share/doc/mingw-w64-x86-64-dev/copyright
licence GCC-runtime-libstdc++-libgcc /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright
licence GPL-3 /usr/share/common-licenses/GPL-3
licence nlohmann-json /usr/share/doc/nlohmann-json3-dev/copyright
licence CLI11 /usr/share/doc/libcli11-dev/copyright
licence utfcpp /usr/share/doc/libutfcpp-dev/copyright
crlf > "$top/licenses/README.txt" <<'TXT'
What the two programs contain, and the licence text of each part:

- SQLite (both programs): SQLite.txt. SQLite is in the public domain.
- The mingw-w64 C runtime start-up code and the winpthreads thread library (both programs):
  mingw-w64-runtime-and-winpthreads.txt.
- The GNU C++ library libstdc++ and the GCC support library libgcc (both programs):
  GCC-runtime-libstdc++-libgcc.txt. They are under the GPL version 3 (GPL-3.txt) with the GCC
  Runtime Library Exception, which lets programs compiled with GCC carry them under any terms.
- nlohmann/json (both programs): nlohmann-json.txt.
- utfcpp (both programs): utfcpp.txt.
- CLI11 (the console program only): CLI11.txt.
TXT
