#!/usr/bin/env bash
# Installs every build, test and run dependency by Debian package name, and the Japanese locale
# that wine needs to behave as a Japanese Windows. Idempotent: when everything is there already
# it does nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev
    libutfcpp-dev nlohmann-json3-dev libcli11-dev
    qt6-base-dev libgl-dev qt6-translations-l10n
    fonts-ipafont-gothic
    time
    # The Windows build: the cross compiler, wine with its fonts to run the tests and render the
    # window, an X server without a screen, screenshots, and what turns Debian's SQLite source
    # package into the single-file form (dpkg-source, tcl); googletest's sources for mingw.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 fonts-wine xvfb xauth imagemagick
    locales dpkg-dev tcl googletest zip msitools wixl
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine shows Japanese text and names files right only under an installed ja_JP.UTF-8 locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
    echo "Generating the ja_JP.UTF-8 locale"
    $sudo sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen > /dev/null
    $sudo locale-gen > /dev/null
fi
