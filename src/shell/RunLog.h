// The run log: one line of JSON per run that got past the folder checks, appended to
// "dtg-integrate.log" in the database folder, so that an office keeps a record and support can
// read it. A log that cannot be written never fails the run: the report's logError says why.
//
// A line holds: "start" (local time, ISO 8601 with its offset), "durationSeconds", "version",
// "folder", "outcome", "exitStatus", "tables" (per table: "table", "read", "reused", "written",
// "failed", "notReconciled", "cut", "changed", "notCarriedByRule"), "backup" (its path or null),
// "backupBytes", "rolledBack", "error" (for a run that stopped, or null) and "duplicates"
// ("works", "already", "answer": "yes", "no" or null).
#pragma once

#include <chrono>
#include <string>

#include "run/RunReport.h"

namespace dtg {

void appendRunLog(const std::u16string& folder, RunReport& report,
                  std::chrono::system_clock::time_point started,
                  std::chrono::system_clock::time_point ended) noexcept;

// The path of the run log of the installation folder `folder`:
// "<folder>/quilm_sqlite_db/dtg-integrate.log".
std::u16string runLogPath(const std::u16string& folder);

// The log line itself.
std::string runLogLine(const RunReport& report, std::chrono::system_clock::time_point started,
                       std::chrono::system_clock::time_point ended);

}  // namespace dtg
