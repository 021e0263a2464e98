// A run's report as JSON, written by one function for both readers of it: the console program's
// --json summary and the run log's line add their own few keys to this object.
//
// The object holds "outcome", "exitStatus", "version", "folder", "dryRun", "tables" (per table:
// "table", "read", "reused", "written", "notWritten", "failed", "notReconciled", "cut",
// "changed", "notCarriedByRule", "alreadyThere" (rows left out because the KSV database has
// them, only new works), "readStoppedEarly", and for a dry run "toWrite"), "ksvReads" (per KSV
// table read for reconciliation: "table", "read", "cut", "readStoppedEarly"), "rolledBack",
// "backup" (its path or null), "backupBytes", "backupRemoved", "backupsRemoved", "space",
// "error" (what ended an interrupted run, or why the backup could not be made; else null),
// "interruptedAt" (the table, or null), "duplicates" ("works", "already", "answer": "only-new",
// "all", "cancel" or null when nobody was asked) and "onlyNew" (what the KSV database already had
// was left out); a restore adds "restoredFrom" (the backup it put back).
//
// Throws only std::bad_alloc.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "run/RunReport.h"

namespace dtg {

nlohmann::json reportJson(const RunReport& report);

// The text of a JSON value: UTF-8 as it is (Japanese is not escaped), an invalid UTF-8 sequence
// (a text from a damaged database) replaced rather than refused. `indent` -1 gives one line.
std::string jsonText(const nlohmann::json& value, int indent);

}  // namespace dtg
