#!/usr/bin/env bash
# Packs the Windows build into one zip for the user: the program folder of windows-stage.sh as
# dtg-integrate/ (the settings file in CP932, as the user then edits it in Notepad).
# Usage: scripts/windows-package.sh BUILD ZIP   (BUILD: a Release build made with
# cmake/mingw-w64-x86_64.cmake; ZIP: the file to write)
set -euo pipefail
build=$1
zip_file=$2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
bash "$(dirname "$0")/windows-stage.sh" "$build" "$stage/dtg-integrate"

mkdir -p "$(dirname "$zip_file")"
zip_path=$(cd "$(dirname "$zip_file")" && pwd)/$(basename "$zip_file")
rm -f "$zip_path"
(cd "$stage" && zip -q -X -r "$zip_path" dtg-integrate)
echo "$zip_file"
zip -sf "$zip_path"
