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

void appendReadProblems(std::u16string& line, const ReadStats& stats) {
    auto add = [&line](const std::u16string& part) {
        if (!line.empty() && line.back() != u'：') {
            line += u"、";
        }
        line += part;
    };
    if (stats.stoppedEarly) {
        add(u"読み込みが" + fromUtf8(std::to_string(stats.rowsRead)) + u"件目の後で中断されました");
        if (!stats.stopReason.empty()) {
            line += u"（" + fromUtf8(stats.stopReason) + u"）";
        }
    }
    if (stats.valuesCut > 0) {
        add(fromUtf8(std::to_string(stats.valuesCut)) + u"個の値が項目の長さで切り詰められました");
    }
}

}  // namespace

bool RunReport::hasLosses() const {
    for (const TableReport& t : tables) {
        if (t.failed > 0 || t.notReconciled > 0 || readLost(t.dtg)) {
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
        if (t.failed == 0 && t.notReconciled == 0 && !readLost(t.dtg)) {
            continue;
        }
        std::u16string line = fromUtf8(tableName(static_cast<TableId>(i))) + u"：";
        if (t.failed > 0) {
            line += fromUtf8(std::to_string(t.failed)) + u"件を書き込めませんでした";
            if (!t.firstWriteError.empty()) {
                line += u"（" + fromUtf8(t.firstWriteError) + u"）";
            }
        }
        if (t.notReconciled > 0) {
            if (line.back() != u'：') {
                line += u"、";
            }
            line += fromUtf8(std::to_string(t.notReconciled)) + u"件を照合できませんでした";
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
