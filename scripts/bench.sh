#!/usr/bin/env bash
# Benchmark of the integration against plain SQL, for sites of 10,000, 100,000 and 1,000,000
# location rows. A benchmark, not a test: it is not part of CI.
#
# For each size the sample data is generated once into bench-data/SIZE/site. Then, BENCH_RUNS
# times (3 by default), interleaved:
#   program:  a copy of the folder is integrated by the console program (its backup copy of the
#             KSV database included), timed and with its peak memory taken;
#   baseline: a fresh copy of the same KSV database gets every DTG row by the sqlite3 program:
#             the DTG database attached, one INSERT ... SELECT per table in a transaction of its
#             own, reading each table in the order the program reads it, SEQ moved past the KSV
#             keys where it must stay unique; no reconciliation, no renumbering.
# Rows carried: rows of the ten KSV tables after the run minus those before.
#
# Then three cases of years of use (BENCH_PARTS picks among "sizes year loaded copy"; all by default):
#   year:    twelve DTG databases of 100,000 location rows integrated one after another into one
#            KSV database with BACKUPKEEP=3: each month's run time, the KSV size and the backups;
#   loaded:  a KSV database that already holds a 1,000,000-row integration gets another: the
#            program against cp plus sync of the KSV database plus the plain-SQL baseline;
#   copy:    the backup step alone (tools/BackupCopy.cpp) against cp plus sync, on that database.
# And, run as root where the memory controller of cgroup v1 is mounted, a small office PC:
#   cache:   the 1,000,000-row comparison again with both sides in a memory cgroup of 512 MiB,
#            whose limit counts the page cache they fill, and the caches dropped before each run.
#
# Usage: scripts/bench.sh [BUILD]; BENCH_SIZES="10000 100000" picks sizes, SEED the data,
# BENCH_DATA the data folder, JOBS the build's parallelism; BENCH_CACHE_MIB and BENCH_CACHE_SIZE
# the cache case's limit and size.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=${BENCH_DATA:-bench-data}
read -r -a sizes <<< "${BENCH_SIZES:-10000 100000 1000000}"
seed=${SEED:-1}
jobs=${JOBS:-$(nproc)}
timer=/usr/bin/time

tables=(TBL_GROUP_INFO TBL_CAR_INFO TBL_DRIVER_INFO TBL_WORK_INFO TBL_DRIVE_INFO_FILE
    TBL_ECO_LOCATION TBL_EVENT_DATA TBL_FUEL_AMOUNT TBL_LOG_CORRECTION TBL_LOG_LOCATION)

count_rows() {
    local sql="SELECT 0" table
    for table in "${tables[@]}"; do
        sql+=" + (SELECT COUNT(*) FROM $table)"
    done
    sqlite3 "$1" "$sql;"
}

max_seq() {
    sqlite3 "$1" "SELECT IFNULL(MAX(SEQ), 0) FROM $2;"
}

# The baseline's SQL for the DTG database $1 and the KSV database $2.
baseline_sql() {
    local dtg=$1 ksv=$2
    local sample="VIN_NUM, CAR_TYPE, CAR_NAME, LICENSE_NUM, PRODUCT_NUM, LONGITUDE,
        LONGITUDE_POINT, LATITUDE, LATITUDE_POINT, ANGLE, VELOCITY, RPM, SUM_DISTANCE,
        DAY_DISTANCE, MIN_DISTANCE, EVENT_CODE, GPS_TIME, RECEIVE_TIME, ADDRESS, WORK_SEQ"
    # Statement, columns after SEQ, order; SEQ is offset by the KSV maximum where it is unique.
    local -a rows=(
        "TBL_GROUP_INFO|G_THREAD, G_DEPTH, GROUP_NAME|G_THREAD DESC"
        "TBL_CAR_INFO|CAR_TYPE, CAR_NAME, STOP_SPEED, STOP_TIME, ACCEL_SPEED, DECEL_SPEED,
            ECHO_SPEED, ECHO_TIME, GROUP_SEQ, DRIVER_SEQ, REGIST_DATE, UPDATE_DATE|SEQ ASC"
        "TBL_DRIVER_INFO|DRIVER_NAME, LICENSE_NUM, LICENSE_REG_DATE, LICENSE_LIMIT_DATE,
            LICENSE_TYPE, GROUP_SEQ, USE_FLAG, REGIST_DATE, UPDATE_DATE|REGIST_DATE ASC"
        "TBL_WORK_INFO|CAR_NAME, WORK_NAME, REGIST_DATE|SEQ ASC"
        "TBL_FUEL_AMOUNT|CAR_NAME, FUEL_DATE, FUEL_TIME, FUEL_AMOUNT, REGIST_DATE,
            UPDATE_DATE|REGIST_DATE ASC"
    )
    printf "ATTACH '%s' AS dtg;\n" "${dtg//\'/\'\'}"
    local row table columns order offset
    for row in "${rows[@]}"; do
        IFS='|' read -r table columns order <<< "$(echo "$row" | tr -s ' \n' ' ')"
        offset=$(max_seq "$ksv" "$table")
        printf 'BEGIN;\nINSERT INTO main.%s (SEQ, %s) SELECT SEQ + %s, %s FROM dtg.%s ORDER BY %s;\nCOMMIT;\n' \
            "$table" "$columns" "$offset" "$columns" "$table" "$order"
    done
    rows=(
        "TBL_DRIVE_INFO_FILE|CAR_NAME, LICENSE_NUM, START_TIME, STOP_TIME, FILE_CREATE_TIME,
            PRODUCT_NUM, WORK_SEQ|WHERE WORK_SEQ <> -1 ORDER BY WORK_SEQ ASC"
        "TBL_ECO_LOCATION|$sample|ORDER BY GPS_TIME, WORK_SEQ ASC"
        "TBL_EVENT_DATA|CAR_NAME, LICENSE_NUM, START_TIME, STOP_TIME, START_ADDRESS,
            END_ADDRESS, EVENT_CODE, DATA_VALUE1, DATA_VALUE2, DATA_VALUE3, S_LATITUDE,
            S_LONGITUDE, E_LATITUDE, E_LONGITUDE, WORK_SEQ, PRODUCT_NUM|ORDER BY WORK_SEQ ASC"
        "TBL_LOG_CORRECTION|CAR_NAME, BEFORE_GPS_TIME, AFTER_GPS_TIME, WORK_SEQ,
            FILE_NAME|ORDER BY WORK_SEQ ASC"
        "TBL_LOG_LOCATION|$sample, BRAKE, SECOND_DATA, FILE_STATUS|ORDER BY GPS_TIME, WORK_SEQ ASC"
    )
    for row in "${rows[@]}"; do
        IFS='|' read -r table columns order <<< "$(echo "$row" | tr -s ' \n' ' ')"
        printf 'BEGIN;\nINSERT INTO main.%s (%s) SELECT %s FROM dtg.%s %s;\nCOMMIT;\n' \
            "$table" "$columns" "$columns" "$table" "$order"
    done
}

[ -x "$timer" ] || { echo "bench: $timer is missing (Debian package 'time')" >&2; exit 1; }

echo "Building Release into $build ..."
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDTG_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$jobs" > /dev/null
mkdir -p "$data"

# One timed run of each, interleaved: program, baseline, program, baseline, ... so that a drift of
# the machine's speed reaches both alike. Each run starts from a fresh copy of the KSV database;
# the DTG database is only read and is used in place. Each timed command is started through
# `launch` (nothing: directly) after `settle` (by default: nothing left to write back).
launch=()
settle() { sync; }

run_program() {  # SITE DIR -> "seconds peak_kb rows"
    local site=$1 dir=$2 ksv before after
    rm -rf "$dir/run"
    mkdir -p "$dir/run/quilm_sqlite_db"
    cp "$site/quilm_sqlite_db/KSV_DTG.DB" "$dir/run/quilm_sqlite_db/"
    ln -s "$(realpath "$site/quilm_sqlite_db/QUILM_DTG.DB")" "$dir/run/quilm_sqlite_db/QUILM_DTG.DB"
    ksv="$dir/run/quilm_sqlite_db/KSV_DTG.DB"
    before=$(count_rows "$ksv")
    settle
    "${launch[@]}" "$timer" -f '%e %M' -o "$dir/program.time" \
        "$build/dtg-integrate-cli" "$dir/run" > "$dir/program.log" 2>&1 || true
    after=$(count_rows "$ksv")
    echo "$(tail -n 1 "$dir/program.time") $((after - before))"
    rm -rf "$dir/run"
}

run_baseline() {  # SITE DIR -> "seconds rows"
    local site=$1 dir=$2 ksv before after
    rm -rf "$dir/baseline"
    mkdir -p "$dir/baseline"
    ksv="$dir/baseline/KSV_DTG.DB"
    cp "$site/quilm_sqlite_db/KSV_DTG.DB" "$ksv"
    baseline_sql "$(realpath "$site/quilm_sqlite_db/QUILM_DTG.DB")" "$ksv" > "$dir/baseline.sql"
    before=$(count_rows "$ksv")
    settle
    "${launch[@]}" "$timer" -f '%e %M' -o "$dir/baseline.time" sqlite3 -bail "$ksv" < "$dir/baseline.sql"
    after=$(count_rows "$ksv")
    read -r seconds _ < <(tail -n 1 "$dir/baseline.time")
    echo "$seconds $((after - before))"
    rm -rf "$dir/baseline"
}

median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

runs=${BENCH_RUNS:-3}
read -r -a parts <<< "${BENCH_PARTS:-sizes year loaded copy cache}"
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

generate() {  # SIZE SITE
    local start
    start=$(date +%s.%N)
    "$build/dtg-demo-gen" "$2" --seed "$seed" --locations "$1" --force > /dev/null
    awk -v start="$start" -v end="$(date +%s.%N)" -v size="$(du -sh "$2" | cut -f1)" \
        'BEGIN { printf "generated in %.1f s (%s)\n", end - start, size }'
}

# BENCH_RUNS interleaved pairs on SITE; prints each pair and sets `result` to
# "SIZE ROWS PROGRAM_MEDIAN BASELINE_MEDIAN RATIO_MEDIAN PEAK_KB".
compare() {  # SIZE SITE DIR
    local size=$1 site=$2 dir=$3 run ps pkb prows bs brows ratio
    local program_times=() baseline_times=() ratios=() peaks=()
    for ((run = 1; run <= runs; run++)); do
        read -r ps pkb prows < <(run_program "$site" "$dir")
        read -r bs brows < <(run_baseline "$site" "$dir")
        ratio=$(awk -v p="$ps" -v b="$bs" 'BEGIN { printf "%.3f", b / (p > 0.01 ? p : 0.01) }')
        echo "run $run: program ${ps} s (${pkb} KB, $prows rows), baseline ${bs} s ($brows rows), ratio $ratio"
        program_times+=("$ps") baseline_times+=("$bs") ratios+=("$ratio") peaks+=("$pkb")
    done
    result="$size $prows $(echo "${program_times[*]}" | median) $(echo "${baseline_times[*]}" | median) $(echo "${ratios[*]}" | median) $(echo "${peaks[*]}" | tr ' ' '\n' | sort -g | tail -n 1)"
}

results=()
wants sizes || sizes=()
for size in "${sizes[@]}"; do
    echo "== $size location rows"
    generate "$size" "$data/$size/site"
    compare "$size" "$data/$size/site" "$data/$size"
    results+=("$result")
done

if [ ${#results[@]} -gt 0 ]; then
    echo
    echo "Medians of $runs interleaved runs. Ratio: baseline time / program time, pair by pair (above 1:"
    echo "the program is faster). The program's time includes its backup copy of the KSV database; the"
    echo "baseline only copies rows (no matching, no new keys). Peak memory: the largest of the runs."
    echo
    printf '%10s %12s %10s %10s %10s %12s\n' "locations" "rows carried" "program s" "baseline s" \
        "ratio" "program MiB"
    for result in "${results[@]}"; do
        # shellcheck disable=SC2086
        set -- $result
        awk -v size="$1" -v rows="$2" -v ps="$3" -v bs="$4" -v ratio="$5" -v kb="$6" 'BEGIN {
            printf "%10d %12d %10.2f %10.2f %10.2f %12.1f\n", size, rows, ps, bs, ratio, kb / 1024
        }'
    done
fi

bytes_of() { stat -c %s "$1"; }
megabytes() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1000000 }'; }
seconds_of() { tail -n 1 "$1" | cut -d' ' -f1; }

# ---- a year of monthly integrations into one KSV database, BACKUPKEEP=3
if wants year; then
    dir="$data/year"
    rm -rf "$dir/run"
    mkdir -p "$dir/run/quilm_sqlite_db"
    printf '[VORANDE]\nBACKUPKEEP=3\n' > "$dir/settings.INI"
    echo
    echo "== a year: twelve DTG databases of 100,000 location rows into one KSV database"
    for month in $(seq 1 12); do
        [ -f "$dir/month$month/quilm_sqlite_db/QUILM_DTG.DB" ] ||
            "$build/dtg-demo-gen" "$dir/month$month" --seed $((100 + month)) --locations 100000 \
                --force > /dev/null
    done
    cp "$dir/month1/quilm_sqlite_db/KSV_DTG.DB" "$dir/run/quilm_sqlite_db/"
    printf '%6s %10s %8s %12s %8s\n' "month" "KSV MB" "backups" "their MB" "run s"
    first="" last=""
    for month in $(seq 1 12); do
        ln -sf "$(realpath "$dir/month$month/quilm_sqlite_db/QUILM_DTG.DB")" \
            "$dir/run/quilm_sqlite_db/QUILM_DTG.DB"
        sync
        "$timer" -f '%e %M' -o "$dir/month.time" "$build/dtg-integrate-cli" --settings \
            "$dir/settings.INI" --allow-duplicates "$dir/run" > "$dir/month.log" 2>&1 ||
            { cat "$dir/month.log" >&2; exit 1; }
        seconds=$(seconds_of "$dir/month.time")
        ksv_bytes=$(bytes_of "$dir/run/quilm_sqlite_db/KSV_DTG.DB")
        backup_bytes=0 backups=0
        for backup in "$dir"/run/quilm_sqlite_db/KSV_DTG_*.DB; do
            backup_bytes=$((backup_bytes + $(bytes_of "$backup"))) backups=$((backups + 1))
        done
        printf '%6d %10s %8d %12s %8.2f\n' "$month" "$(megabytes "$ksv_bytes")" "$backups" \
            "$(megabytes "$backup_bytes")" "$seconds"
        [ -n "$first" ] || first=$seconds
        last=$seconds
    done
    awk -v f="$first" -v l="$last" -v b="$backup_bytes" -v k="$ksv_bytes" 'BEGIN {
        printf "twelfth run / first run: %.2f (goal: at most 3); backups / KSV size: %.2f (goal: at most 4)\n", l / f, b / k
    }'
    rm -rf "$dir/run"
fi

# ---- a KSV database that already holds a 1,000,000-row integration
loaded="$data/loaded"
if wants loaded || wants copy; then
    if [ ! -f "$loaded/base/quilm_sqlite_db/KSV_DTG.DB" ]; then
        echo
        echo "Preparing a KSV database that holds a 1,000,000-row integration ..."
        "$build/dtg-demo-gen" "$loaded/first" --seed "$seed" --locations 1000000 --force > /dev/null
        "$build/dtg-demo-gen" "$loaded/second" --seed $((seed + 1)) --locations 1000000 --force > /dev/null
        "$build/dtg-integrate-cli" --allow-duplicates "$loaded/first" > /dev/null 2>&1
        rm -rf "$loaded/base"
        mkdir -p "$loaded/base/quilm_sqlite_db"
        mv "$loaded/first/quilm_sqlite_db/KSV_DTG.DB" "$loaded/base/quilm_sqlite_db/"
        rm -rf "$loaded/first"
    fi
    base_ksv="$loaded/base/quilm_sqlite_db/KSV_DTG.DB"
    second_dtg=$(realpath "$loaded/second/quilm_sqlite_db/QUILM_DTG.DB")
fi

if wants loaded; then
    echo
    echo "== a KSV database of $(megabytes "$(bytes_of "$base_ksv")") MB holding 1,000,000 location rows gets 1,000,000 more"
    program_times=() baseline_times=() ratios=()
    for ((run = 1; run <= runs; run++)); do
        rm -rf "$loaded/run" "$loaded/baseline"
        mkdir -p "$loaded/run/quilm_sqlite_db" "$loaded/baseline"
        cp "$base_ksv" "$loaded/run/quilm_sqlite_db/"
        ln -s "$second_dtg" "$loaded/run/quilm_sqlite_db/QUILM_DTG.DB"
        sync
        "$timer" -f '%e %M' -o "$loaded/program.time" "$build/dtg-integrate-cli" \
            --allow-duplicates "$loaded/run" > "$loaded/program.log" 2>&1 ||
            { cat "$loaded/program.log" >&2; exit 1; }
        ps=$(seconds_of "$loaded/program.time")
        rm -rf "$loaded/run"
        cp "$base_ksv" "$loaded/baseline/KSV_DTG.DB"
        baseline_sql "$second_dtg" "$loaded/baseline/KSV_DTG.DB" > "$loaded/baseline.sql"
        sync
        "$timer" -f '%e %M' -o "$loaded/baseline.time" sh -c \
            'cp "$1/KSV_DTG.DB" "$1/copy.DB" && sync && sqlite3 -bail "$1/KSV_DTG.DB" < "$1/../baseline.sql"' \
            sh "$loaded/baseline"
        bs=$(seconds_of "$loaded/baseline.time")
        rm -rf "$loaded/baseline"
        ratio=$(awk -v p="$ps" -v b="$bs" 'BEGIN { printf "%.3f", b / p }')
        echo "run $run: program ${ps} s, cp + sync + baseline ${bs} s, ratio $ratio"
        program_times+=("$ps") baseline_times+=("$bs") ratios+=("$ratio")
    done
    echo "medians: program $(echo "${program_times[*]}" | median) s, cp + sync + baseline" \
        "$(echo "${baseline_times[*]}" | median) s, ratio $(echo "${ratios[*]}" | median) (goal: at least 1.5)"
fi

# ---- the backup copy alone against the system's copy
if wants copy; then
    echo
    echo "== the backup copy of that $(megabytes "$(bytes_of "$base_ksv")") MB database against cp + sync"
    copy_times=() cp_times=() ratios=()
    for ((run = 1; run <= runs; run++)); do
        rm -f "$loaded"/base/quilm_sqlite_db/KSV_DTG_*.DB "$loaded/base/copy.DB"
        sync
        "$timer" -f '%e %M' -o "$loaded/copy.time" "$build/dtg-backup-copy" "$loaded/base" > /dev/null
        cs=$(seconds_of "$loaded/copy.time")
        rm -f "$loaded"/base/quilm_sqlite_db/KSV_DTG_*.DB
        sync
        "$timer" -f '%e %M' -o "$loaded/cp.time" sh -c 'cp "$1" "$2" && sync' sh "$base_ksv" \
            "$loaded/base/copy.DB"
        ss=$(seconds_of "$loaded/cp.time")
        rm -f "$loaded/base/copy.DB"
        ratio=$(awk -v c="$cs" -v s="$ss" 'BEGIN { printf "%.3f", c / (s > 0.01 ? s : 0.01) }')
        echo "run $run: backup copy ${cs} s, cp + sync ${ss} s, copy / cp: $ratio"
        copy_times+=("$cs") cp_times+=("$ss") ratios+=("$ratio")
    done
    echo "medians: backup copy $(echo "${copy_times[*]}" | median) s, cp + sync" \
        "$(echo "${cp_times[*]}" | median) s, copy / cp $(echo "${ratios[*]}" | median) (goal: at most 1.2)"
fi

# ---- a small office PC: both sides in a memory cgroup that holds their page cache too
if wants cache; then
    cache_mib=${BENCH_CACHE_MIB:-512}
    cache_size=${BENCH_CACHE_SIZE:-1000000}
    echo
    echo "== $cache_size location rows with the page cache limited to $cache_mib MiB, caches dropped"
    group=/sys/fs/cgroup/memory/dtg-bench-cache
    if [ "$(id -u)" -ne 0 ] || [ ! -w /sys/fs/cgroup/memory ]; then
        echo "skipped: needs root and the memory controller of cgroup v1 at /sys/fs/cgroup/memory"
    else
        site="$data/$cache_size/site"
        [ -f "$site/quilm_sqlite_db/QUILM_DTG.DB" ] || generate "$cache_size" "$site"
        # In a subshell of its own, so that the group's launch and settle go with it.
        (
            mkdir -p "$group"
            trap 'rmdir "$group" 2> /dev/null || true' EXIT
            echo $((cache_mib * 1024 * 1024)) > "$group/memory.limit_in_bytes"
            launch=(sh -c 'echo $$ > "$0/cgroup.procs" && exec "$@"' "$group")
            settle() { sync && echo 3 > /proc/sys/vm/drop_caches; }
            compare "$cache_size" "$site" "$data/$cache_size"
            read -r _ _ ps bs ratio pkb <<< "$result"
            echo "medians: program $ps s, baseline $bs s, ratio $ratio (goal: above 1), program peak" \
                "$((pkb / 1024)) MiB; the group's peak, page cache included:" \
                "$(($(cat "$group/memory.max_usage_in_bytes") / 1048576)) MiB"
        )
    fi
fi
