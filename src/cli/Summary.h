// What the console program prints after a run: per table the rows read, reused, written and not
// written, the values cut, and the backup path; as text or as one JSON object.
#pragma once

#include <iosfwd>

#include "run/RunReport.h"

namespace dtg {

// A text table, one line per table, then the backup path when a backup was made.
void printSummary(const RunReport& report, std::ostream& out);
// The same as one JSON object (with the outcome and the exit status), followed by a newline.
void printSummaryJson(const RunReport& report, int exitStatus, std::ostream& out);

}  // namespace dtg
