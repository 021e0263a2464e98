#include "reconcile/KeyQueries.h"

#include "model/RowReader.h"
#include "model/Text.h"

namespace dtg {

namespace {

#define DTG_THREAD_GAP "1000"
static_assert(kThreadGap == 1000, "DTG_THREAD_GAP spells kThreadGap in SQL");

constexpr const char* kNextKeySql[] = {
    "SELECT IFNULL(MAX(SEQ), 0)+1 AS GRP_SEQ FROM TBL_GROUP_INFO",
    "SELECT IFNULL(MAX(SEQ), 0)+1 AS DRV_SEQ FROM TBL_DRIVER_INFO",
    "SELECT IFNULL(MAX(SEQ), 0)+1 AS CAR_SEQ FROM TBL_CAR_INFO",
    "SELECT IFNULL(MAX(SEQ), 0)+1 AS WORK_SEQ FROM TBL_WORK_INFO",
    "SELECT IFNULL(MAX(SEQ), 0)+1 AS FUEL_SEQ FROM TBL_FUEL_AMOUNT",
    "SELECT IFNULL(MAX(G_THREAD), 0)+" DTG_THREAD_GAP " AS N_THREAD FROM TBL_GROUP_INFO",
};

// The first column of the first row, by the integer rule.
int32_t firstValue(Statement& statement) {
    try {
        return statement.step() ? parseInt32(statement.columnText(0)) : 0;
    } catch (...) {
        rethrowReadFailure();
    }
}

}  // namespace

int64_t queryNextKey(Database& ksv, NextKey key) {
    try {
        Statement statement = ksv.prepare(kNextKeySql[static_cast<int>(key)]);
        // The sum is an integer, or a real past 64 bits: SQLite's conversion gives the same
        // value the integer rule would within 32 bits, and keeps the size of a larger one.
        return statement.step() ? statement.columnInteger(0) : 0;
    } catch (...) {
        rethrowReadFailure();
    }
}

int32_t queryChildThread(Database& ksv, int32_t parentThread) {
    Statement statement;
    try {
        statement = ksv.prepare(
            "SELECT MIN(G_THREAD)-1 AS N_THREAD FROM TBL_GROUP_INFO WHERE G_THREAD <= ?1 AND "
            "G_THREAD > (?1-" DTG_THREAD_GAP ")");
        statement.bindInteger(1, parentThread);
    } catch (...) {
        rethrowReadFailure();
    }
    return firstValue(statement);
}

}  // namespace dtg
