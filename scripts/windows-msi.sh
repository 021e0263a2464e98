#!/usr/bin/env bash
# Builds the Windows Installer package for the office PCs: the program folder of
# windows-stage.sh installed into Program Files\dtg-integrate, with the settings file written from
# the properties INSTALLPATH and EXENAME, a Start-menu shortcut and an entry among the installed
# programs. A package of a higher version replaces an installed one and keeps its settings file.
# Usage: scripts/windows-msi.sh BUILD MSI [VERSION]   (BUILD: a build made with
# cmake/mingw-w64-x86_64.cmake; MSI: the file to write; VERSION: the package's version, by default
# the project's)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
msi_file=$2
version=${3:-$(sed -n 's/^project(dtg_integrate VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$0: not a version: '$version'" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
bash "$here/windows-stage.sh" "$build" "$stage"

# The installer writes INSTALLPATH and EXENAME into the settings file with the profile functions,
# which keep a file's UTF-16 LE (with its byte-order mark) as it is: a folder name in any script
# is then written and read whole, whatever the system's code page.
{ printf '\xff\xfe'; iconv -f CP932 -t UTF-16LE "$stage/dtg-integrate.INI"; } > "$work/ini"
mv "$work/ini" "$stage/dtg-integrate.INI"

# One component per licence text. Its GUID comes from the file's name, so that every package
# gives the same text the same component and an upgrade keeps it in place.
guid_of() {
    local h
    h=$(printf 'dtg-integrate licence %s' "$1" | sha1sum)
    printf '%s-%s-5%s-8%s-%s' "${h:0:8}" "${h:8:4}" "${h:13:3}" "${h:17:3}" "${h:20:12}" |
        tr a-f A-F
}
{
    echo '<Include><Fragment><ComponentGroup Id="Licences" Directory="LICENSESDIR">'
    n=0
    for path in "$stage"/licenses/*; do
        n=$((n + 1))
        name=$(basename "$path")
        echo "<Component Id=\"Licence$n\" Guid=\"$(guid_of "$name")\" Win64=\"yes\">"
        echo "<File Id=\"LicenceFile$n\" Name=\"$name\" Source=\"licenses/$name\" KeyPath=\"yes\"/>"
        echo '</Component>'
    done
    echo '</ComponentGroup></Fragment></Include>'
} > "$stage/licenses.wxi"

mkdir -p "$(dirname "$msi_file")"
msi_path=$(cd "$(dirname "$msi_file")" && pwd)/$(basename "$msi_file")
rm -f "$msi_path"
# wixl finds the files named in the source from the folder it runs in.
(cd "$stage" && wixl -a x64 -D Version="$version" -I "$stage" -o "$msi_path" \
    "$here/../packaging/dtg-integrate.wxs")

# What wixl 0.101 cannot write, set in the built package with msibuild:
# - The strings in code page 932, so that the Japanese texts below can be stored.
printf '\r\n\r\n932\t_ForceCodepage\r\n' > "$work/codepage.idt"
msibuild "$msi_path" -i "$work/codepage.idt"
# - The settings file's two entries, written after the files are in place (WriteIniValues), on a
#   first install only: an upgrade or a repair keeps the file as the user left it. The file is
#   never installed over an existing one (NeverOverwrite, besides 64-bit); it goes with its
#   component on removal, entries and all.
cat > "$work/IniFile.idt" <<'EOF'
IniFile	FileName	DirProperty	Section	Key	Value	Action	Component_
s72	l255	S72	l96	l128	l255	i2	s72
IniFile	IniFile
SettingsInstallPath	dtg-integrate.INI	INSTALLDIR	VORANDE	INSTALLPATH	[INSTALLPATH]	0	SettingsFile
SettingsExeName	dtg-integrate.INI	INSTALLDIR	VORANDE	EXENAME	[EXENAME]	0	SettingsFile
EOF
sed -i 's/$/\r/' "$work/IniFile.idt"
msibuild "$msi_path" -i "$work/IniFile.idt"
q() { msibuild "$msi_path" -q "$1"; }
q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('WriteIniValues', 'NOT Installed AND NOT WIX_UPGRADE_DETECTED', 5100)"
q "UPDATE \`Component\` SET \`Attributes\` = 384 WHERE \`Component\` = 'SettingsFile'"
# - The old version is removed after the new one's files are in place (InstallExecute carries out
#   what is scheduled so far), so that the components both carry (the settings file among them)
#   stay instead of being removed and installed anew; and before the new version registers itself
#   as a product, so that nothing of that registration goes with the old one (wine's installer
#   takes the whole upgrade-code key away with the old product).
q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('InstallExecute', 5900)"
q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 5950 WHERE \`Action\` = 'RemoveExistingProducts'"
# - A package of the same version built anew replaces the installed one as well (the upgrade's
#   version range includes its maximum) instead of being installed beside it.
q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('{F0BDC640-C29A-47CD-81CD-0A075A254F5E}', '$version', 513, 'WIX_UPGRADE_DETECTED')"
# - The version of each program that has one (its VERSIONINFO). Windows Installer never puts a
#   file the package lists without a version over an installed file that has one, so without it an
#   upgrade would keep the old window program. A file with a version has no hash.
file_version() {  # FILE: its FILEVERSION as a.b.c.d, or nothing
    local at
    at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$1" | head -1 | cut -d: -f1)
    [ -n "$at" ] || return 0
    od -An -tu2 -j $((at + 8)) -N 8 "$1" | awk '{ print $2 "." $1 "." $4 "." $3 }'
}
for entry in WindowExe:dtg-integrate.exe ConsoleExe:dtg-integrate-cli.exe; do
    file_version=$(file_version "$stage/${entry#*:}")
    if [ -n "$file_version" ]; then
        q "UPDATE \`File\` SET \`Version\` = '$file_version' WHERE \`File\` = '${entry%%:*}'"
        q "DELETE FROM \`MsiFileHash\` WHERE \`File_\` = '${entry%%:*}'"
    fi
done
# - The properties that msiexec may pass to the installing service on a per-machine install.
q "UPDATE \`Property\` SET \`Value\` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;INSTALLPATH;EXENAME' WHERE \`Property\` = 'SecureCustomProperties'"
# - The texts in Japanese: the shortcut's name, and why an older package does not install.
q "UPDATE \`Shortcut\` SET \`Name\` = 'データ統合プログラム' WHERE \`Shortcut\` = 'StartMenuShortcut'"
q "UPDATE \`LaunchCondition\` SET \`Description\` = 'より新しい版の dtg-integrate がインストールされています。' WHERE \`Condition\` = 'NOT WIX_DOWNGRADE_DETECTED'"

echo "$msi_file"
