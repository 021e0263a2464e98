// The run log: one line of JSON per run that got past the folder checks, appended to
// "dtg-integrate.log" in the database folder, so that an office keeps a record and support can
// read it. A log that cannot be written never fails the run: the report's logError says why.
//
// A line is the report's JSON (see run/ReportJson.h: the outcome, the exit status, the tables,
// the backup, the error, the duplicate works, …) with "start" (local time, ISO 8601 with its
// offset) and "durationSeconds"; one line, UTF-8 as it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "run/RunReport.h"

namespace dtg {

void appendRunLog(const std::u16string& folder, RunReport& report,
                  std::chrono::system_clock::time_point started,
                  std::chrono::system_clock::time_point ended) noexcept;

// The path of the run log of the installation folder `folder`:
// "<folder>/quilm_sqlite_db/dtg-integrate.log".
std::u16string runLogPath(const std::u16string& folder);

// What the run log says of the run that made one backup.
struct LoggedRun {
    std::string outcome;           // "completed", "stopped", "restored", … (see outcomeName)
    int64_t worksWritten = 0;      // TBL_WORK_INFO rows written
    int64_t locationsWritten = 0;  // TBL_LOG_LOCATION rows written
    int64_t rowsWritten = 0;       // rows written to every table
    std::u16string restoredFrom;   // a restore: the backup it put back
};

// The lines of the run log of the installation folder `folder` that name a backup, by the
// backup's file name; of two lines naming the same file the later counts. A line that cannot be
// read is passed over; no log gives none. Throws std::bad_alloc only.
std::map<std::u16string, LoggedRun> loggedRunsByBackup(const std::u16string& folder);

// The log line itself.
std::string runLogLine(const RunReport& report, std::chrono::system_clock::time_point started,
                       std::chrono::system_clock::time_point ended);

}  // namespace dtg
