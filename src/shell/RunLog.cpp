#include "shell/RunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "model/Text.h"
#include "shell/FileSystem.h"
#include "shell/UniqueFd.h"

namespace dtg {

namespace {

std::string localIsoTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

}  // namespace

std::string runLogLine(const RunReport& report, std::chrono::system_clock::time_point started,
                       std::chrono::system_clock::time_point ended) {
    nlohmann::json tables = nlohmann::json::array();
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        tables.push_back({
            {"table", tableName(static_cast<TableId>(i))},
            {"read", t.dtg.rowsRead},
            {"reused", t.reused},
            {"written", t.written},
            {"failed", t.failed},
            {"notReconciled", t.notReconciled},
            {"cut", t.dtg.valuesCut},
            {"changed", t.dtg.valuesChanged},
            {"notCarriedByRule", t.leftOutByRule},
        });
    }
    nlohmann::json duplicates = {{"works", report.dtgWorks}, {"already", report.duplicateWorks}};
    duplicates["answer"] = report.duplicateAnswer
                               ? nlohmann::json(*report.duplicateAnswer ? "yes" : "no")
                               : nlohmann::json(nullptr);
    nlohmann::json line = {
        {"start", localIsoTime(started)},
        {"durationSeconds",
         std::chrono::duration_cast<std::chrono::milliseconds>(ended - started).count() / 1000.0},
        {"version", programVersion()},
        {"folder", toUtf8(report.folder)},
        {"outcome", outcomeName(report.outcome)},
        {"exitStatus", report.exitStatus()},
        {"tables", tables},
        {"backupBytes", report.backupBytes},
        {"rolledBack", report.rolledBack},
        {"duplicates", duplicates},
    };
    line["backup"] = report.backupPath.empty() ? nlohmann::json(nullptr)
                                               : nlohmann::json(toUtf8(report.backupPath));
    line["error"] = report.interruptionError.empty() ? nlohmann::json(nullptr)
                                                     : nlohmann::json(report.interruptionError);
    // Texts from a damaged database may hold invalid UTF-8; they are replaced, never refused.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendRunLog(const std::u16string& folder, RunReport& report,
                  std::chrono::system_clock::time_point started,
                  std::chrono::system_clock::time_point ended) noexcept {
    try {
        const std::string path = toUtf8(databaseFolderPath(folder, u"dtg-integrate.log"));
        const std::string line = runLogLine(report, started, ended) + "\n";
        UniqueFd log(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        if (!log.valid()) {
            report.logError = path + " : " + std::generic_category().message(errno);
            return;
        }
        // One write of the whole line: lines of runs that end together never interleave.
        if (::write(log.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            report.logError = path + " : " + std::generic_category().message(errno);
        }
    } catch (const std::exception& e) {
        report.logError = e.what();
    } catch (...) {
        report.logError = "unknown error";
    }
}

}  // namespace dtg
