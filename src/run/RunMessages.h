// The texts that end a run: the completion message (with one line per table that was not
// carried whole) and the interruption message.
#pragma once

#include <cstdint>
#include <string>

#include "db/Database.h"
#include "run/RunReport.h"

namespace dtg {

// "データの統合が完了しました。" when nothing was lost; otherwise followed by
// "一部のデータを統合できませんでした。" and one line per affected table.
std::u16string completionMessage(const RunReport& report);
// "データの統合が中断されました。", "KSV_DTG.DBは変更されていません。", the table being
// integrated, the error, what to do about it, and the backup path.
std::u16string interruptionMessage(const RunReport& report);


// One plain line saying what to do after a failure with SQLite's (primary) `code`: free disk
// space, close the other program, ask for permission, …; null when there is nothing to say.
const char16_t* adviceFor(int32_t code);
// Why the KSV database could not be locked, for the backup message: the advice for `code`, or
// that the file could not be opened.
const char16_t* lockFailureReason(int32_t code);

}  // namespace dtg
