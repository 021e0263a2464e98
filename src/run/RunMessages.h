// The texts that end a run: the completion message (with one line per table that was not
// carried whole) and the interruption message.
#pragma once

#include <string>

#include "run/RunReport.h"

namespace dtg {

// "データの統合が完了しました。" when nothing was lost; otherwise followed by
// "一部のデータを統合できませんでした。" and one line per affected table.
std::u16string completionMessage(const RunReport& report);
// "データの統合が中断されました。", the table being integrated, the error and the backup path.
std::u16string interruptionMessage(const RunReport& report);

}  // namespace dtg
