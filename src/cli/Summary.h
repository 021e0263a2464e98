// What the console program prints after a run: per table the rows read, reused, written and not
// written, the values cut, and the backup path; for a dry run the rows each table would carry; as
// text or as one JSON object. Nothing is thrown but what the stream throws.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "run/RunReport.h"

namespace dtg {

// A text table, one line per table, then the rollback, the backup path, and the run log when it
// could not be written.
void printSummary(const RunReport& report, std::ostream& out);
// A dry run: one line per table with the rows it would carry, and the works already there.
void printDryRunSummary(const RunReport& report, std::ostream& out);
// One JSON object followed by a newline: the outcome, the exit status, the messages shown (in
// order, UTF-8), the tables (with "toCarry" for a dry run), the backup, the duplicate works and
// the run log's error.
void printSummaryJson(const RunReport& report, int exitStatus,
                      const std::vector<std::string>& messages, std::ostream& out);

}  // namespace dtg
