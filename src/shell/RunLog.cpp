#include "shell/RunLog.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "model/Text.h"
#include "run/ReportJson.h"
#include "shell/FileSystem.h"
#include "shell/LocalTime.h"

namespace dtg {

namespace {

// "2024-03-15T14:07:09+0900". The offset is worked out here rather than by strftime's %z, which
// the Windows C runtime fills with the time zone's name.
std::string localIsoTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const std::tm local = localTimeOf(seconds);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = utcOffsetOf(seconds);
    // Time zones lie within a day of UTC.
    const int minutes = static_cast<int>(std::labs(offset) / 60 % (24 * 60));
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

}  // namespace

std::string runLogLine(const RunReport& report, std::chrono::system_clock::time_point started,
                       std::chrono::system_clock::time_point ended) {
    nlohmann::json line = reportJson(report);
    line["start"] = localIsoTime(started);
    line["durationSeconds"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(ended - started).count() / 1000.0;
    return jsonText(line, -1);
}

std::u16string runLogPath(const std::u16string& folder) {
    return databaseFolderPath(folder, u"dtg-integrate.log");
}

void appendRunLog(const std::u16string& folder, RunReport& report,
                  std::chrono::system_clock::time_point started,
                  std::chrono::system_clock::time_point ended) noexcept {
    try {
        const std::string path = toUtf8(runLogPath(folder));
        const std::string line = runLogLine(report, started, ended) + "\n";
        if (const int error = appendToFile(path, line); error != 0) {
            report.logError = path + " : " + systemErrorText(error);
        }
    } catch (const std::exception& e) {
        report.logError = e.what();
    } catch (...) {
        report.logError = "unknown error";
    }
}

namespace {

// The file name of a path written on either system.
std::string fileNameOfAnyPath(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t integerOr0(const nlohmann::json& value) {
    return value.is_number_integer() ? value.get<int64_t>() : 0;
}

}  // namespace

std::map<std::u16string, LoggedRun> loggedRunsByBackup(const std::u16string& folder) {
    std::map<std::u16string, LoggedRun> runs;
    const std::string path = toUtf8(runLogPath(folder));
    // The path as UTF-8 explicitly: a plain string is in the system's code page on Windows.
    std::ifstream log(std::filesystem::path(std::u8string(path.begin(), path.end())),
                      std::ios::binary);
    for (std::string line; std::getline(log, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || !entry.contains("backup") || !entry["backup"].is_string()) {
            continue;
        }
        LoggedRun run;
        if (entry.contains("outcome") && entry["outcome"].is_string()) {
            run.outcome = entry["outcome"].get<std::string>();
        }
        if (entry.contains("tables") && entry["tables"].is_array()) {
            for (const nlohmann::json& table : entry["tables"]) {
                if (!table.is_object() || !table.contains("written")) {
                    continue;
                }
                const int64_t written = integerOr0(table["written"]);
                run.rowsWritten += written;
                const std::string name = table.contains("table") && table["table"].is_string()
                                             ? table["table"].get<std::string>()
                                             : std::string();
                if (name == tableName(TableId::Work)) {
                    run.worksWritten = written;
                } else if (name == tableName(TableId::Location)) {
                    run.locationsWritten = written;
                }
            }
        }
        if (entry.contains("restoredFrom") && entry["restoredFrom"].is_string()) {
            run.restoredFrom = fromUtf8(entry["restoredFrom"].get<std::string>());
        }
        runs[fromUtf8(fileNameOfAnyPath(entry["backup"].get<std::string>()))] = std::move(run);
    }
    return runs;
}

}  // namespace dtg
