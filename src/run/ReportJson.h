// A run's report as JSON, written by one function for both readers of it: the console program's
// --json summary and the run log's line add their own few keys to this object.
//
// The object holds "outcome", "exitStatus", "version", "folder", "dryRun", "tables" (per table:
// "table", "read", "reused", "written", "notWritten", "failed", "notReconciled", "cut",
// "changed", "notCarriedByRule", "readStoppedEarly", and for a dry run "toWrite"), "ksvReads"
// (per KSV table read for reconciliation: "table", "read", "cut", "readStoppedEarly"),
// "rolledBack", "backup" (its path or null), "backupBytes", "error" (what ended an interrupted
// run, or why the backup could not be made; else null), "interruptedAt" (the table, or null) and
// "duplicates" ("works", "already", "answer": "yes", "no" or null when nobody was asked); a
// restore adds "restoredFrom" (the backup it put back).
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
