/*
 * Turns a run's report into one JSON object and renders it as text. reportJson gives one entry per
 * carried table and one per KSV table read, then adds the duplicate counts and answer, the backup
 * and space figures, and the outcome, with empty texts written as null. jsonText renders that
 * value, or any other, for output.
 */
#include "run/ReportJson.h"

#include <nlohmann/json.hpp>

#include "model/Text.h"

namespace dtg {

namespace {

// An empty text means "none": null rather than "".
nlohmann::json textOrNull(const std::string& text) {
    // Keeps a consumer from having to tell an absent folder, path or error apart from an empty
    // one.
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace

nlohmann::json reportJson(const RunReport& report) {
    // The entries keep the order of TableId, index 0 up to kTableCount, so each entry also names
    // its own table.
    nlohmann::json tables = nlohmann::json::array();
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        nlohmann::json table = {
            {"table", tableName(static_cast<TableId>(i))},
            {"read", t.dtg.rowsRead},
            {"reused", t.reused},
            {"written", t.written},
            {"notWritten", t.failed + t.notReconciled},
            {"failed", t.failed},
            {"notReconciled", t.notReconciled},
            {"cut", t.dtg.valuesCut},
            {"changed", t.dtg.valuesChanged},
            {"notCarriedByRule", t.leftOutByRule},
            {"alreadyThere", t.alreadyThere},
            {"readStoppedEarly", t.dtg.stoppedEarly},
        };
        // The key is present only in a dry run, where toWrite is what was counted; a real run's
        // entries omit it.
        if (report.dryRun) {
            table["toWrite"] = t.toWrite;
        }
        tables.push_back(std::move(table));
    }
    nlohmann::json ksvReads = nlohmann::json::array();
    for (std::size_t i = 0; i < kKsvTableCount; ++i) {
        const ReadStats& k = report.ksv[i];
        ksvReads.push_back({{"table", ksvTableName(static_cast<KsvTableId>(i))},
                            {"read", k.rowsRead},
                            {"cut", k.valuesCut},
                            {"readStoppedEarly", k.stoppedEarly}});
    }
    nlohmann::json duplicates = {{"works", report.dtgWorks}, {"already", report.duplicateWorks}};
    // A run never asked the duplicate question has no answer, and the key holds null.
    duplicates["answer"] = report.duplicateAnswer
                               ? nlohmann::json(answerName(*report.duplicateAnswer))
                               : nlohmann::json(nullptr);
    // One key says what ended a run that did not complete: the error that interrupted it, or
    // why its backup could not be made.
    const std::string& error =
        report.outcome == RunOutcome::BackupFailed ? report.backupError : report.interruptionError;
    nlohmann::json object = {
        {"outcome", outcomeName(report.outcome)},
        {"exitStatus", report.exitStatus()},
        {"version", programVersion()},
        {"folder", textOrNull(toUtf8(report.folder))},
        {"dryRun", report.dryRun},
        {"tables", std::move(tables)},
        {"ksvReads", std::move(ksvReads)},
        {"rolledBack", report.rolledBack},
        {"backup", textOrNull(toUtf8(report.backupPath))},
        {"backupBytes", report.backupBytes},
        {"error", textOrNull(error)},
        {"duplicates", std::move(duplicates)},
        {"onlyNew", report.onlyNew},
    };
    // The removed backups' names keep the report's order.
    nlohmann::json removed = nlohmann::json::array();
    for (const std::string& name : report.backupsRemoved) {
        removed.push_back(name);
    }
    object["backupRemoved"] = report.backupRemoved;
    object["backupsRemoved"] = std::move(removed);
    // Without space figures the key is null. Inside them, "free" is null when the free space is
    // unknown, while "needed" is always a number.
    object["space"] =
        report.space
            ? nlohmann::json{{"needed", report.space->needed},
                             {"free", report.space->free ? nlohmann::json(*report.space->free)
                                                         : nlohmann::json(nullptr)},
                             {"backups", report.space->backups},
                             {"backupBytes", report.space->backupBytes}}
            : nlohmann::json(nullptr);
    // Only a restore names what it put back: a run's object stays as it was.
    if (!report.restoredFrom.empty()) {
        object["restoredFrom"] = toUtf8(report.restoredFrom);
    }
    // Names the table only for an interrupted run that had reached one; every other outcome, or no
    // current table, writes null.
    object["interruptedAt"] = report.outcome == RunOutcome::Interrupted && report.currentTable
                                  ? nlohmann::json(tableName(*report.currentTable))
                                  : nlohmann::json(nullptr);
    return object;
}

// With error_handler_t::replace, invalid UTF-8 in a report string becomes U+FFFD instead of
// throwing. ensure_ascii false writes other text as UTF-8, and a negative indent gives one compact
// line.
std::string jsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace dtg
