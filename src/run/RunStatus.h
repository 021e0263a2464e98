// The status line of a run and the user's wish to stop it. The status line says what the run is
// doing (the backup, or a table with its rows done of its rows) and how long it has taken; it is
// sent to the view at most ten times a second. A stop that was asked for ends the run at the
// next row with RunStopped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/Tables.h"
#include "run/FormView.h"

namespace dtg {

// Thrown where a run notices that the user asked it to stop.
class RunStopped : public std::runtime_error {
  public:
    RunStopped() : std::runtime_error("stopped by the user") {}
};

class RunStatus {
  public:
    // `stop` is the flag the user's request sets; the clock starts now.
    RunStatus(FormView& view, const std::atomic<bool>& stop);

    // Throws RunStopped when a stop was asked for.
    void checkStop() const;
    bool stopAsked() const { return stop.load(std::memory_order_relaxed); }
    const std::atomic<bool>& stopFlag() const { return stop; }

    // "バックアップ作成中　経過 0:01"
    void backup();
    // "グループ (1/10)　0 / 5,000 行　経過 0:03", kept up to date by rows().
    void table(TableId id, int64_t total);
    void rows(int64_t done);
    void clear();

    // "1,234,567"
    static std::u16string grouped(int64_t number);

  private:
    void show(bool force);

    FormView& view;
    const std::atomic<bool>& stop;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown{};
    std::u16string stage;
    bool hasRows = false;
    int64_t done = 0;
    int64_t total = 0;
};

}  // namespace dtg
