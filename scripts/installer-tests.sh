#!/usr/bin/env bash
# Tests the Windows Installer package (scripts/windows-msi.sh) under wine, as part of `make test`:
#   scripts/installer-tests.sh WIN_BUILD LINUX_BUILD
# WIN_BUILD: a build made with cmake/mingw-w64-x86_64.cmake (its two programs are packed, and its
# dtg-demo-gen.exe stands in for an older console program);
# LINUX_BUILD: a Linux build with dtg-integrate-cli and dtg-demo-gen (the sample site, and the
# KSV database that the installed program must match).
#
# Everything runs in a fresh wine prefix of its own (WIN_BUILD/installer-test/prefix), as a
# Japanese Windows, in this order:
#   1. a silent install with a Japanese INSTALLPATH: files, settings file, shortcut, entry;
#   2. the installed console program integrates a sample site in that folder, as the Linux one does;
#   3. an uninstall: no program file, shortcut or entry left, the site's files unchanged;
#   4. an upgrade from a package of a lower version keeps an edited settings file and replaces the
#      programs; the older package then refuses to install; an uninstall leaves nothing either.
# Exit status 0 when every check passes, 1 otherwise. The prefix is removed when all pass.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
win_build=$(cd "${1:?usage: $0 WIN_BUILD LINUX_BUILD}" && pwd)
linux_build=$(cd "${2:?usage: $0 WIN_BUILD LINUX_BUILD}" && pwd)

work=$win_build/installer-test
rm -rf "$work"
mkdir -p "$work/prefix"
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8
# The installer's shortcuts stay inside the prefix: no menu entries for the Linux desktop.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
trap '"$wineserver" -k 2> /dev/null || true' EXIT
"$wineserver" -p
"$wine" wineboot -i > /dev/null 2>&1

failures=0
check() {  # NAME COMMAND...: runs COMMAND, reports NAME as passed or failed
    local name=$1
    shift
    if "$@"; then
        echo "ok - $name"
    else
        echo "FAIL - $name"
        failures=$((failures + 1))
    fi
}
msiexec() { "$wine" msiexec "$@" < /dev/null > /dev/null 2>&1; }

# The packages: the project's version, and one of a lower version whose programs are older: its
# window program says version 0.0.1.0 (FILEVERSION), and another program of the build (the sample
# generator, which has no version) stands in for its console program, as one built before the
# console program had a version would. The upgrade must be seen to replace both.
version=$(sed -n 's/^project(dtg_integrate VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
old_version=0.0.1
if [ "$(printf '%s\n%s\n' "$old_version" "$version" | sort -V | head -1)" != "$old_version" ] ||
    [ "$old_version" = "$version" ]; then
    echo "$0: the old package's version $old_version is not below $version" >&2
    exit 1
fi
new_msi=$work/dtg-integrate-win64.msi
old_msi=$work/dtg-integrate-win64-$old_version.msi
bash "$here/windows-msi.sh" "$win_build" "$new_msi" > /dev/null
mkdir -p "$work/old-build/src/win"
old_window=$work/old-build/src/win/dtg-integrate.exe
cp "$win_build/src/win/dtg-integrate.exe" "$old_window"
at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$old_window" | head -1 | cut -d: -f1)
printf '\0\0\0\0\0\0\1\0' | dd of="$old_window" bs=1 seek=$((at + 8)) conv=notrunc status=none
cp "$win_build/dtg-demo-gen.exe" "$work/old-build/dtg-integrate-cli.exe"
bash "$here/windows-msi.sh" "$work/old-build" "$old_msi" "$old_version" > /dev/null
# What each package carries, to compare the installed files with.
msiextract -C "$work/new" "$new_msi" > /dev/null
msiextract -C "$work/old" "$old_msi" > /dev/null
new=$work/new/dtg-integrate

# Windows paths and where they lie in the prefix.
site_win='C:\解析ソフト\QUILM_VORANDE 解析'
site=$WINEPREFIX/drive_c/解析ソフト/'QUILM_VORANDE 解析'
program_dir=$WINEPREFIX/drive_c/'Program Files'/dtg-integrate
settings=$program_dir/dtg-integrate.INI
# The installer puts the shortcut into ProgramMenuFolder: all users' Start menu on Windows for a
# per-machine package; wine's installer gives the user's.
shortcuts() {
    find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
        "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs \
        -name 'データ統合プログラム.lnk' 2> /dev/null || true
}
uninstall_entries() {  # the entries under the installed programs, as "name|version|publisher"
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null |
        tr -d '\r' | awk '
            /^HKEY/ { if (name != "") print name "|" version "|" publisher; name = version = publisher = "" }
            $1 == "DisplayName" { name = substr($0, index($0, "REG_SZ") + 10) }
            $1 == "DisplayVersion" { version = substr($0, index($0, "REG_SZ") + 10) }
            $1 == "Publisher" { publisher = substr($0, index($0, "REG_SZ") + 10) }
            END { if (name != "") print name "|" version "|" publisher }' |
        grep '^dtg-integrate|' || true
}
same_file() { cmp -s "$1" "$2"; }
different_files() { ! cmp -s "$1" "$2"; }
settings_text() { iconv -f UTF-16 -t UTF-8 "$settings" | tr -d '\r'; }
is_utf16le() { [ "$(head -c 2 "$settings" | od -An -tx1 | tr -d ' ')" = fffe ]; }
installed_files() { [ ! -e "$program_dir" ] || find "$program_dir" -type f; }
site_sums() { (cd "$site" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

echo "# 1. silent install with INSTALLPATH=\"$site_win\""
check "the package installs" msiexec /i "$new_msi" "INSTALLPATH=$site_win" /qn
check "the programs and licence texts are installed" \
    diff -r -x dtg-integrate.INI "$program_dir" "$new"
check "the settings file is UTF-16 LE with a byte-order mark" is_utf16le
check "the settings file holds the Japanese INSTALLPATH" grep -qxF "INSTALLPATH=$site_win" <(settings_text)
check "the settings file holds EXENAME" grep -qxF 'EXENAME=VORANDE.EXE' <(settings_text)
check "the settings file keeps its comments" grep -q '^; 解析ソフトのインストールフォルダ' <(settings_text)
check "the Start-menu shortcut exists" test "$(shortcuts | wc -l)" -eq 1
check "the shortcut starts the window program" \
    grep -qF 'C:\Program Files\dtg-integrate\dtg-integrate.exe' <(shortcuts | xargs -d '\n' strings)
check "one entry among the installed programs, with version and publisher" \
    test "$(uninstall_entries)" = "dtg-integrate|$version|dtg-integrate project"

echo "# 2. the installed console program integrates a site in that folder"
mkdir -p "$site"
"$linux_build/dtg-demo-gen" "$site" > /dev/null
cp -r "$site" "$work/linux-site"
sqlite3 "$site/quilm_sqlite_db/KSV_DTG.DB" .dump > "$work/ksv-before.sql"
: > "$work/empty.INI"
# No folder given: the installed program takes it from the installed settings file.
status=0
"$wine" "C:\\Program Files\\dtg-integrate\\dtg-integrate-cli.exe" --no-progress \
    < /dev/null > "$work/windows-run.txt" 2>&1 || status=$?
check "the installed console program completes (status 0)" test "$status" -eq 0
status=0
"$linux_build/dtg-integrate-cli" --no-progress --settings "$work/empty.INI" "$work/linux-site" \
    > "$work/linux-run.txt" 2>&1 || status=$?
check "the Linux console program completes (status 0)" test "$status" -eq 0
sqlite3 "$site/quilm_sqlite_db/KSV_DTG.DB" .dump > "$work/ksv-windows.sql"
sqlite3 "$work/linux-site/quilm_sqlite_db/KSV_DTG.DB" .dump > "$work/ksv-linux.sql"
check "the run wrote into KSV_DTG.DB" different_files "$work/ksv-before.sql" "$work/ksv-windows.sql"
check "KSV_DTG.DB holds what the Linux program makes of the same site" \
    diff -q "$work/ksv-windows.sql" "$work/ksv-linux.sql"

echo "# 3. uninstall"
site_sums > "$work/site-before.sha256"
check "the package uninstalls" msiexec /x "$new_msi" /qn
check "no program file is left" test -z "$(installed_files)"
check "the program folder is gone" test ! -e "$program_dir"
check "the shortcut is gone" test -z "$(shortcuts)"
check "the entry among the installed programs is gone" test -z "$(uninstall_entries)"
check "the site's files are unchanged" diff -q <(site_sums) "$work/site-before.sha256"

echo "# 4. upgrade from version $old_version"
check "the old package installs" msiexec /i "$old_msi" "INSTALLPATH=$site_win" /qn
check "the old package is among the installed programs" test "$(uninstall_entries)" = "dtg-integrate|$old_version|dtg-integrate project"
# The user changes the folder in Notepad and saves in the file's own encoding.
{
    printf '\xff\xfe'
    printf '[VORANDE]\r\n; 編集済み\r\nEXENAME=VORANDE.EXE\r\nINSTALLPATH=D:\\別の解析フォルダ\r\nBACKUPKEEP=5\r\n' |
        iconv -f UTF-8 -t UTF-16LE
} > "$work/edited.INI"
cp "$work/edited.INI" "$settings"
check "the new package installs over it" msiexec /i "$new_msi" /qn
check "the edited settings file is kept byte for byte" same_file "$settings" "$work/edited.INI"
check "the old package's programs differ from the new ones" \
    different_files "$work/old/dtg-integrate/dtg-integrate-cli.exe" "$new/dtg-integrate-cli.exe"
check "the old package's window program is of version 0.0.1.0" \
    grep -qP "^WindowExe\tWindowProgram\tdtg-integrate.exe\t\\d+\t0.0.1.0\t" <(msiinfo export "$old_msi" File)
check "the programs and licence texts are the new package's" \
    diff -r -x dtg-integrate.INI "$program_dir" "$new"
check "only the new version is among the installed programs" test "$(uninstall_entries)" = "dtg-integrate|$version|dtg-integrate project"
check "one shortcut" test "$(shortcuts | wc -l)" -eq 1
refused() { ! msiexec "$@"; }
check "the older package does not install over the newer one" refused /i "$old_msi" /qn
check "the newer one stays installed" test "$(uninstall_entries)" = "dtg-integrate|$version|dtg-integrate project"
check "the upgraded package uninstalls" msiexec /x "$new_msi" /qn
check "after the upgrade, an uninstall leaves no program file" test -z "$(installed_files)"
check "after the upgrade, an uninstall leaves no shortcut and no entry" test -z "$(shortcuts)$(uninstall_entries)"
check "the site's files are still unchanged" diff -q <(site_sums) "$work/site-before.sha256"

if [ "$failures" -ne 0 ]; then
    echo "installer tests: $failures failed (kept for a look: $work)"
    exit 1
fi
"$wineserver" -k 2> /dev/null || true
rm -rf "$work"
echo "installer tests: all passed"
