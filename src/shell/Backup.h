// The backup step of the run: the KSV database copied beside itself under a time-stamped name
// ("KSV_DTG_YYMMDDHHNNSS.DB"), before either database is opened for the integration. The copy is
// one committed state of the database and is on disk before the run goes on.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "run/FormView.h"

namespace dtg {

// Copies `ksvPath` into the backup file in the database folder of `folder`; `localTime` is the
// clock of the stamp (the system's when null). Answers the backup's path, or nothing after
// showing "KSV_DTG.DBのバックアップを作成できませんでした。" with the reason. Throws nothing but
// std::bad_alloc.
std::optional<std::u16string> backupKsvDatabase(FormView& view, const std::u16string& folder,
                                                const std::u16string& ksvPath,
                                                const std::function<std::tm()>& localTime);

}  // namespace dtg
