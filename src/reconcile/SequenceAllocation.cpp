// Next free keys of the KSV database: one aggregate SELECT each, read through qryKsv.
#include <cstdio>
#include <cstring>
#include <string>

#include "model/Text.h"
#include "run/Messages.h"
#include "shell/TfrmMain.h"

namespace dtg {

namespace {

constexpr std::size_t kStatementBufferSize = 512;

// Copies an ASCII statement into a zero-filled buffer of the statement size, terminator
// included. The statements here are fixed texts far below the size; a longer one would be
// refused rather than cut.
bool fillStatementBuffer(char (&buffer)[kStatementBufferSize], const std::string& sql) {
    std::memset(buffer, 0, sizeof buffer);
    if (sql.size() + 1 > sizeof buffer) {
        return false;
    }
    std::memcpy(buffer, sql.data(), sql.size());
    return true;
}

// The one procedure behind every next-key query. A failure while reading the value yields the
// result so far; a statement that cannot be prepared, run or finished leaves the query without a
// statement, so the clean-up read throws "Null statement handle" to the caller.
int32_t runKeyQuery(TfrmMain& form, FormView& view, const std::string& sql, const char* column) {
    if (form.isKsvOpen == 0) {
        view.showMessage(msg::kNotConnected);
        return -1;
    }
    int32_t result = 0;
    try {
        form.qryKsv.finishStatement();
        char buffer[kStatementBufferSize];
        if (!fillStatementBuffer(buffer, sql)) {
            throw SqliteException(kDbLayerError, "Statement too long", false);
        }
        form.qryKsv = form.dbKsv.runQuery(buffer);
        if (!form.qryKsv.atEnd()) {
            result = parseInt32(form.qryKsv.fieldText(column));
        }
        form.qryKsv.fieldText(0);
        form.qryKsv.finishStatement();
    } catch (...) {
        form.qryKsv.fieldText(0);
        form.qryKsv.finishStatement();
    }
    return result;
}

}  // namespace

int32_t TfrmMain::queryNextGroupSeq() {
    return runKeyQuery(*this, view, "SELECT IFNULL(MAX(SEQ), 0)+1 AS GRP_SEQ FROM TBL_GROUP_INFO",
                       "GRP_SEQ");
}

int32_t TfrmMain::queryNextDriverSeq() {
    return runKeyQuery(*this, view, "SELECT IFNULL(MAX(SEQ), 0)+1 AS DRV_SEQ FROM TBL_DRIVER_INFO",
                       "DRV_SEQ");
}

int32_t TfrmMain::queryNextCarSeq() {
    return runKeyQuery(*this, view, "SELECT IFNULL(MAX(SEQ), 0)+1 AS CAR_SEQ FROM TBL_CAR_INFO",
                       "CAR_SEQ");
}

int32_t TfrmMain::queryNextWorkSeq() {
    return runKeyQuery(*this, view, "SELECT IFNULL(MAX(SEQ), 0)+1 AS WORK_SEQ FROM TBL_WORK_INFO",
                       "WORK_SEQ");
}

int32_t TfrmMain::queryNextFuelSeq() {
    return runKeyQuery(*this, view, "SELECT IFNULL(MAX(SEQ), 0)+1 AS FUEL_SEQ FROM TBL_FUEL_AMOUNT",
                       "FUEL_SEQ");
}

int32_t TfrmMain::queryNextGroupThread() {
    return runKeyQuery(*this, view,
                       "SELECT IFNULL(MAX(G_THREAD), 0)+1000 AS N_THREAD FROM TBL_GROUP_INFO",
                       "N_THREAD");
}

int32_t TfrmMain::queryChildThread(int32_t parentThread) {
    char sql[kStatementBufferSize];
    std::snprintf(sql, sizeof sql,
                  "SELECT MIN(G_THREAD)-1 AS N_THREAD FROM TBL_GROUP_INFO WHERE G_THREAD <= %d AND "
                  "G_THREAD > (%d-1000)",
                  parentThread, parentThread);
    return runKeyQuery(*this, view, sql, "N_THREAD");
}

}  // namespace dtg
