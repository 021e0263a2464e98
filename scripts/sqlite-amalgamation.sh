#!/usr/bin/env bash
# Builds SQLite's single-file form (sqlite3.c, sqlite3.h) for the Windows build from Debian's own
# `sqlite3` source package, in the version of the installed libsqlite3-dev: the Windows programs
# then carry the same SQLite, with the same security patches, as the Linux build links.
#
# Usage: scripts/sqlite-amalgamation.sh OUTPUT_DIR
# Leaves OUTPUT_DIR/<version>/sqlite3.c, sqlite3.h and debian-rules (Debian's build rules, for
# its compile options) and prints that folder. When they are there already, nothing is done.
#
# apt runs with a private configuration (APT_CONFIG): deb-src entries for the Debian suites that
# apt already uses, and lists and cache of its own under OUTPUT_DIR. Nothing under /etc or
# /var/lib/apt is changed and no root is needed. apt checks the download against the signed
# index. Needs dpkg-dev (dpkg-source), tcl (SQLite's generator scripts) and a C compiler.
set -euo pipefail

out=${1:?usage: $0 OUTPUT_DIR}
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev)
target="$out/$version"
# Raised whenever this script makes the files differently, so that older ones are made anew.
recipe=2
if [ -s "$target/sqlite3.c" ] && [ -s "$target/sqlite3.h" ] && [ -s "$target/debian-rules" ] &&
    [ "$(cat "$target/recipe" 2>/dev/null)" = "$recipe" ]; then
    echo "$target"
    exit 0
fi
rm -rf "$target"

work="$out/work"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources.list.d" \
    "$work/source"

# The suites of this release (bookworm, bookworm-updates, bookworm-security, ...) as configured,
# from deb822 files and from one-line lists alike; other vendors' repositories are left out.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
{
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v codename="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "" && suites != "") {
                    printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, components
                    if (signed != "") printf "Signed-By: %s\n", signed
                    printf "\n"
                }
                types = uris = suites = components = signed = enabled = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            {
                field = tolower($1); sub(/:$/, "", field)
                value = $0; sub(/^[^:]*:[ \t]*/, "", value)
                if (field == "types") types = value
                else if (field == "uris") uris = value
                else if (field == "components") components = value
                else if (field == "signed-by") signed = value
                else if (field == "enabled") enabled = tolower(value)
                else if (field == "suites") {
                    n = split(value, list, /[ \t]+/); suites = ""
                    for (i = 1; i <= n; i++)
                        if (index(list[i], codename) == 1) suites = suites (suites == "" ? "" : " ") list[i]
                }
            }
            END { flush() }' "$file"
    done
} > "$work/sources.list.d/debian-src.sources"
{
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI SUITE COMPONENTS...
        awk -v codename="$codename" '
            $1 == "deb" {
                i = 2
                if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                if (index($(i + 1), codename) == 1) { sub(/^deb/, "deb-src"); print }
            }' "$file"
    done
} > "$work/sources.list"

cat > "$work/apt.conf" <<EOF
Dir::Etc::SourceList "$work/sources.list";
Dir::Etc::SourceParts "$work/sources.list.d";
Dir::State::Lists "$work/lists";
Dir::Cache "$work/cache";
APT::Sandbox::User "$(id -un)";
EOF
export APT_CONFIG="$work/apt.conf"
apt-get update -qq
(cd "$work/source" && apt-get source -qq "sqlite3=$version" > /dev/null)
tree=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
[ -n "$tree" ] || { echo "sqlite-amalgamation: no source tree unpacked" >&2; exit 1; }

# Debian's compile options go to the parser generator too: some of them (the LIMIT clause of
# UPDATE and DELETE) change the grammar that is written into sqlite3.c.
options=$(grep -o -- '-DSQLITE_[A-Z0-9_]*\(=[0-9]*\)\?' "$tree/debian/rules" | sort -u | tr '\n' ' ')
mkdir -p "$work/build"
(cd "$work/build" && "$tree/configure" --disable-tcl > /dev/null &&
    make -s OPTS="$options" sqlite3.c > /dev/null)

mkdir -p "$target"
cp "$work/build/sqlite3.c" "$work/build/sqlite3.h" "$target/"
cp "$tree/debian/rules" "$target/debian-rules"
echo "$recipe" > "$target/recipe"
rm -rf "$work"
echo "$target"
