#!/usr/bin/env bash
# Installs every build, test and run dependency by Debian package name.
# Idempotent: when every package is already installed it does nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev
    libutfcpp-dev nlohmann-json3-dev libcli11-dev
    qt6-base-dev libgl-dev qt6-translations-l10n
    fonts-ipafont-gothic
    time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
