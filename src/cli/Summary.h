// What the console program prints after a run: per table the rows read, reused, written and not
// written, then a line for each table with values cut or changed, a read that stopped, rows
// refused or left out, and the rollback, the backup path and the run log's trouble; for a dry run
// the rows each table would write, reuse and leave out; or all of it as one JSON object.
//
// The text fits in 80 columns, as a console window shows it: counts are grouped ("10,000,000")
// and the columns as wide as their largest count, and a longer line (a path, an error) is folded
// at 80 columns, a full-width character counted as two. Nothing is thrown but what the stream
// throws.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "run/RunReport.h"
#include "shell/BackupList.h"

namespace dtg {

// The columns the text summary keeps within.
inline constexpr std::size_t kSummaryColumns = 80;

// The columns `utf8` takes in a console: two for a full-width or wide character (and for the
// characters of ambiguous width, which a Japanese console shows wide), none for a control or
// combining character, one for anything else, an invalid byte included.
std::size_t displayWidth(std::string_view utf8);

// After a run: the table of counts (with only new works, a column of the rows already there),
// the lines of what was not carried whole or left out, the rollback, the backup path, and the
// run log when it could not be written.
void printSummary(const RunReport& report, std::ostream& out);
// A dry run: per table the rows a run would write, reuse (groups, drivers, cars matched with KSV
// rows) and leave out by rule (drive files of work -1), with only new works those it would leave
// out because the KSV database has them, and the works already there.
void printDryRunSummary(const RunReport& report, std::ostream& out);
// After a restore: what was put back, the backup of the former content, whether KSV_DTG.DB was
// left as it was, and the run log when it could not be written.
void printRestoreSummary(const RunReport& report, std::ostream& out);
// The backups, newest first, two lines each: the file name, when it was made and its size, then
// indented what the run that made it wrote; a line saying there are none, naming `folder`.
void printBackupList(const std::u16string& folder, const std::vector<BackupRow>& rows,
                     std::ostream& out);
// The same as one JSON object: "folder" and "backups" (each "name", "path", "time", "bytes",
// "written").
void printBackupListJson(const std::u16string& folder, const std::vector<BackupRow>& rows,
                         std::ostream& out);
// One JSON object (run/ReportJson.h) followed by a newline, UTF-8 as it is, with the exit status,
// the messages shown (in order, UTF-8) and "logError" (why the run log was not written, or null).
void printSummaryJson(const RunReport& report, int exitStatus,
                      const std::vector<std::string>& messages, std::ostream& out);

}  // namespace dtg
