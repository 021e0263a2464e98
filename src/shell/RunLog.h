// The run log: one line of JSON per run that got past the folder checks, appended to
// "dtg-integrate.log" in the database folder, so that an office keeps a record and support can
// read it. A log that cannot be written never fails the run: the report's logError says why.
//
// A line is the report's JSON (see run/ReportJson.h: the outcome, the exit status, the tables,
// the backup, the error, the duplicate works, …) with "start" (local time, ISO 8601 with its
// offset) and "durationSeconds"; one line, UTF-8 as it is.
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
