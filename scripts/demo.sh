#!/usr/bin/env bash
# Writes a sample installation folder (a DTG and a KSV database that look like a real site's) and
# integrates it with the console program, showing what the program says.
# Usage: scripts/demo.sh [BUILD] [DEMO_DIR]; SEED and LOCATIONS choose other sample data.
set -euo pipefail
build=${1:-build}
demo=${2:-demo}
seed=${SEED:-1}
locations=${LOCATIONS:-2000}

count_rows() {
    sqlite3 "$1" "SELECT (SELECT COUNT(*) FROM TBL_GROUP_INFO) + (SELECT COUNT(*) FROM TBL_CAR_INFO)
        + (SELECT COUNT(*) FROM TBL_DRIVER_INFO) + (SELECT COUNT(*) FROM TBL_WORK_INFO)
        + (SELECT COUNT(*) FROM TBL_DRIVE_INFO_FILE) + (SELECT COUNT(*) FROM TBL_ECO_LOCATION)
        + (SELECT COUNT(*) FROM TBL_EVENT_DATA) + (SELECT COUNT(*) FROM TBL_FUEL_AMOUNT)
        + (SELECT COUNT(*) FROM TBL_LOG_CORRECTION) + (SELECT COUNT(*) FROM TBL_LOG_LOCATION);"
}

# --force: the folder of an earlier demo is refilled (backups from earlier runs stay beside it).
"$build/dtg-demo-gen" "$demo" --seed "$seed" --locations "$locations" --force
ksv="$demo/quilm_sqlite_db/KSV_DTG.DB"
before=$(count_rows "$ksv")

echo
echo "\$ $build/dtg-integrate-cli --progress $demo"
status=0
"$build/dtg-integrate-cli" --progress "$demo" 2>&1 || status=$?
after=$(count_rows "$ksv")
echo
echo "exit status $status; the KSV database holds $before rows before and $after after the run"
exit "$status"
