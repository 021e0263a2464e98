// The progress of one run as the user sees it, made from the run's events: the stage (waiting
// for the lock, the backup, a table being sorted or carried, the commit), the rows of the table
// and of the whole run, the time taken and, once there is a basis for it, the time left. It
// renders the status line and the bar for a given moment, so that a clock can tick between
// events. Not thread-safe: its owner serialises apply() and line().
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Tables.h"
#include "run/RunEvents.h"

namespace dtg {

class RunProgress {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RunProgress(Clock::time_point start);

    void apply(const RunEvent& event, Clock::time_point now);

    // The status line, e.g. "位置情報 (10/10)　416,660 / 1,000,000 行　全体 71%　経過 0:05　
    // 残り 約0:03", or "待機中（KSV_DTG.DBを他のプログラムが使用中）残り 45 秒"; empty before
    // the first event.
    std::u16string statusText(Clock::time_point now) const;
    // The bar: the table's rows, or the backup's bytes (or a restore's pages) in thousandths.
    int32_t barMaximum() const;
    int32_t barPosition() const;

    // The share of the whole run's rows carried, 0..100; nothing before the row counts are known.
    std::optional<int> overallPercent() const;

  private:
    enum class Stage {
        None,
        Waiting,
        Backup,
        Sorting,
        Table,
        Committing,
        RestoreCheck,
        RestoreCopy,
        RestoreVerify,
    };

    int64_t overallDone() const;
    int64_t overallTotal() const;

    Clock::time_point start;
    Stage stage = Stage::None;
    std::optional<TableId> table;
    int64_t done = 0;
    int64_t total = 0;
    Clock::time_point waitingSince{};
    int64_t waitMs = 0;
    bool countsKnown = false;
    std::array<int64_t, kTableCount> counts{};
    std::array<int64_t, kTableCount> carried{};
    std::optional<Clock::time_point> tablesStarted;
};

}  // namespace dtg
