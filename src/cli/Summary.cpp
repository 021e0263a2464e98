#include "cli/Summary.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "model/Text.h"

namespace dtg {

namespace {

// Rows of a table that did not reach the KSV database: failed inserts and rows that
// reconciliation left out.
int64_t notWritten(const TableReport& t) {
    return t.failed + t.notReconciled;
}

}  // namespace

void printSummary(const RunReport& report, std::ostream& out) {
    char line[160];
    std::snprintf(line, sizeof line, "%-20s %10s %10s %10s %12s %8s %8s\n", "table", "read",
                  "reused", "written", "not written", "cut", "changed");
    out << line;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        std::snprintf(line, sizeof line, "%-20s %10lld %10lld %10lld %12lld %8lld %8lld%s\n",
                      tableName(static_cast<TableId>(i)), static_cast<long long>(t.dtg.rowsRead),
                      static_cast<long long>(t.reused), static_cast<long long>(t.written),
                      static_cast<long long>(notWritten(t)),
                      static_cast<long long>(t.dtg.valuesCut),
                      static_cast<long long>(t.dtg.valuesChanged),
                      t.dtg.stoppedEarly ? "  (read stopped early)" : "");
        out << line;
    }
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        if (t.leftOutByRule > 0) {
            out << tableName(static_cast<TableId>(i)) << ": " << t.leftOutByRule
                << " not carried (WORK_SEQ -1)\n";
        }
    }
    if (report.rolledBack) {
        out << "rolled back: KSV_DTG.DB is as it was before the run\n";
    }
    if (!report.backupPath.empty()) {
        out << "backup: " << toUtf8(report.backupPath) << '\n';
    }
    if (!report.logError.empty()) {
        out << "run log not written: " << report.logError << '\n';
    }
}

void printDryRunSummary(const RunReport& report, std::ostream& out) {
    char line[160];
    std::snprintf(line, sizeof line, "%-20s %12s\n", "table", "to carry");
    out << line;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        std::snprintf(line, sizeof line, "%-20s %12lld\n", tableName(static_cast<TableId>(i)),
                      static_cast<long long>(report.tables[i].toCarry));
        out << line;
    }
    if (report.duplicateWorks > 0) {
        out << "works already in KSV_DTG.DB: " << report.duplicateWorks << " of " << report.dtgWorks
            << '\n';
    }
    out << "dry run: no backup made, nothing written\n";
}

void printSummaryJson(const RunReport& report, int exitStatus,
                      const std::vector<std::string>& messages, std::ostream& out) {
    nlohmann::json tables = nlohmann::json::array();
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        tables.push_back({
            {"table", tableName(static_cast<TableId>(i))},
            {"read", t.dtg.rowsRead},
            {"reused", t.reused},
            {"written", t.written},
            {"notWritten", notWritten(t)},
            {"failedInserts", t.failed},
            {"notReconciled", t.notReconciled},
            {"valuesCut", t.dtg.valuesCut},
            {"valuesChanged", t.dtg.valuesChanged},
            {"notCarriedByRule", t.leftOutByRule},
            {"readStoppedEarly", t.dtg.stoppedEarly},
        });
        if (report.dryRun) {
            tables.back()["toCarry"] = t.toCarry;
        }
    }
    nlohmann::json ksvReads = nlohmann::json::array();
    for (std::size_t i = 0; i < kKsvTableCount; ++i) {
        const ReadStats& k = report.ksv[i];
        ksvReads.push_back({{"table", ksvTableName(static_cast<KsvTableId>(i))},
                            {"read", k.rowsRead},
                            {"valuesCut", k.valuesCut},
                            {"readStoppedEarly", k.stoppedEarly}});
    }
    nlohmann::json object = {
        {"outcome", outcomeName(report.outcome)},
        {"exitStatus", exitStatus},
        {"tables", tables},
        {"ksvReads", ksvReads},
        {"rolledBack", report.rolledBack},
        {"dryRun", report.dryRun},
        {"backupBytes", report.backupBytes},
        {"messages", messages},
    };
    nlohmann::json duplicates = {{"works", report.dtgWorks}, {"already", report.duplicateWorks}};
    duplicates["answer"] = report.duplicateAnswer
                               ? nlohmann::json(*report.duplicateAnswer ? "yes" : "no")
                               : nlohmann::json(nullptr);
    object["duplicates"] = duplicates;
    object["logError"] =
        report.logError.empty() ? nlohmann::json(nullptr) : nlohmann::json(report.logError);
    object["backup"] = report.backupPath.empty() ? nlohmann::json(nullptr)
                                                 : nlohmann::json(toUtf8(report.backupPath));
    if (report.outcome == RunOutcome::Interrupted) {
        object["interruptedAt"] =
            report.currentTable ? nlohmann::json(tableName(*report.currentTable)) : nullptr;
        object["error"] = report.interruptionError;
    }
    // Texts from a damaged database may hold invalid UTF-8; they are replaced, never refused.
    out << object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace dtg
