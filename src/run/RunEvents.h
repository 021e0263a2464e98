// What a run tells while it goes on: semantic events, never texts. The run publishes them to a
// RunEvents sink from its own threads; the front ends render them (the status line, the bar, the
// console's lines) and none of them infers a stage from a text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Tables.h"

namespace dtg {

struct RunEvent {
    enum class Kind {
        WaitingForLock,    // another program holds KSV_DTG.DB: `total` is the whole wait (ms)
        LockTaken,         // the write lock is held (after a wait or at once)
        RowCounts,         // about how many rows every table holds, up front: `counts`
        BackupStarted,     // the copy begins: `total` bytes
        BackupProgress,    // `done` of `total` bytes copied
        BackupDone,        // the backup is whole under its name: `text`, `total` bytes
        Sorting,           // `table`'s keys are being sorted before its first row
        TableStarted,      // `table` begins: `total` rows
        RowsDone,          // `done` of `total` rows of `table` carried
        TableEnded,        // `table` carried whole: `done` rows
        Committing,        // every table carried; the transaction is being committed
        DuplicatesFound,   // `done` of the `total` DTG works are already in KSV_DTG.DB
        RestoreChecking,   // a restore checks the backup it puts back
        RestoreCopying,    // `done` of `total` pages of the backup are in KSV_DTG.DB
        RestoreVerifying,  // the restored KSV_DTG.DB is compared with the backup
    };
    Kind kind = Kind::LockTaken;
    std::optional<TableId> table;
    int64_t done = 0;
    int64_t total = 0;
    std::u16string text;
    std::array<int64_t, kTableCount> counts{};
};

// Receives a run's events, in order, from whichever thread the run publishes on (one at a time).
// Must not throw.
class RunEvents {
  public:
    virtual ~RunEvents() = default;
    virtual void onRunEvent(const RunEvent& event) noexcept = 0;
};

}  // namespace dtg
