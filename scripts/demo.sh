#!/usr/bin/env bash
# Builds a small installation folder with a DTG and a KSV database and integrates it with the
# console program.
set -euo pipefail
build=${1:-build}
demo=${2:-demo}
rm -rf "$demo"
mkdir -p "$demo/quilm_sqlite_db"
for db in QUILM_DTG.DB KSV_DTG.DB; do
    sqlite3 "$demo/quilm_sqlite_db/$db" < schema/dtg_schema.sql
done
"$build/dtg-integrate-cli" "$demo"
