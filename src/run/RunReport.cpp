#include "run/RunReport.h"

#include <string>

#include "model/Text.h"
#include "run/Messages.h"
#include "run/RunMessages.h"

namespace dtg {

const char* tableName(TableId table) {
    static constexpr const char* kNames[kTableCount] = {
        "TBL_GROUP_INFO",      "TBL_DRIVER_INFO",  "TBL_CAR_INFO",   "TBL_WORK_INFO",
        "TBL_DRIVE_INFO_FILE", "TBL_ECO_LOCATION", "TBL_EVENT_DATA", "TBL_FUEL_AMOUNT",
        "TBL_LOG_CORRECTION",  "TBL_LOG_LOCATION",
    };
    return kNames[static_cast<std::size_t>(table)];
}

const char* ksvTableName(KsvTableId table) {
    static constexpr const char* kNames[kKsvTableCount] = {"TBL_GROUP_INFO", "TBL_CAR_INFO",
                                                           "TBL_DRIVER_INFO"};
    return kNames[static_cast<std::size_t>(table)];
}

namespace {

bool readLost(const ReadStats& stats) {
    return stats.stoppedEarly || stats.valuesCut > 0;
}

bool tableLost(const TableReport& table) {
    return table.failed > 0 || table.notReconciled > 0 || readLost(table.dtg);
}

std::u16string countText(int64_t count) {
    return fromUtf8(std::to_string(count));
}

// Adds one problem to a table's line ("NAME：first、second"), with its detail in brackets.
void appendProblem(std::u16string& line, const std::u16string& problem,
                   const std::string& detail = {}) {
    if (line.back() != u'：') {
        line += u"、";
    }
    line += problem;
    if (!detail.empty()) {
        line += u"（" + fromUtf8(detail) + u"）";
    }
}

void appendReadProblems(std::u16string& line, const ReadStats& stats) {
    if (stats.stoppedEarly) {
        appendProblem(line, u"読み込みが" + countText(stats.rowsRead) + u"件目の後で中断されました",
                      stats.stopReason);
    }
    if (stats.valuesCut > 0) {
        appendProblem(line, countText(stats.valuesCut) + u"個の値が項目の長さで切り詰められました");
    }
}

}  // namespace

bool RunReport::hasLosses() const {
    for (const TableReport& t : tables) {
        if (tableLost(t)) {
            return true;
        }
    }
    for (const ReadStats& k : ksv) {
        if (readLost(k)) {
            return true;
        }
    }
    return false;
}

std::u16string completionMessage(const RunReport& report) {
    std::u16string text = msg::kCompleted;
    if (!report.hasLosses()) {
        return text;
    }
    text += u"\r\n";
    text += msg::kSomeNotIntegrated;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        if (!tableLost(t)) {
            continue;
        }
        std::u16string line = fromUtf8(tableName(static_cast<TableId>(i))) + u"：";
        if (t.failed > 0) {
            appendProblem(line, countText(t.failed) + u"件を書き込めませんでした",
                          t.firstWriteError);
        }
        if (t.notReconciled > 0) {
            appendProblem(line, countText(t.notReconciled) + u"件を照合できませんでした");
        }
        appendReadProblems(line, t.dtg);
        text += u"\r\n" + line;
    }
    for (std::size_t i = 0; i < kKsvTableCount; ++i) {
        if (!readLost(report.ksv[i])) {
            continue;
        }
        std::u16string line = u"KSV " + fromUtf8(ksvTableName(static_cast<KsvTableId>(i))) + u"：";
        appendReadProblems(line, report.ksv[i]);
        text += u"\r\n" + line;
    }
    return text;
}

std::u16string interruptionMessage(const RunReport& report) {
    std::u16string text = msg::kInterrupted;
    if (report.currentTable) {
        text += u"\r\n統合中のテーブル：" + fromUtf8(tableName(*report.currentTable));
    }
    text += u"\r\nエラー：" + fromUtf8(report.interruptionError);
    if (!report.backupPath.empty()) {
        text += u"\r\nバックアップ：" + report.backupPath;
    }
    return text;
}

}  // namespace dtg
