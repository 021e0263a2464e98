// The main form's state and handlers, independent of any window toolkit: the folder text at
// each activation, the folder button, and the Start button's run with its frame of checks,
// backup, connections and the message that tells the user how it ended. The window (or the
// console program, or a test) reaches the user through a FormView. Everything runs on the
// caller's thread; a run is synchronous.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "run/FormView.h"
#include "run/RunReport.h"

namespace dtg {

// Installation folder used when the settings file names none.
#ifdef _WIN32
inline constexpr char16_t kDefaultInstallFolder[] = u"C:\\QUILM_VORANDE Analysis";
#else
inline constexpr char16_t kDefaultInstallFolder[] = u"/opt/QUILM_VORANDE Analysis";
#endif

// What the form needs from its surroundings; injected so that tests control it.
struct FormEnvironment {
    std::string settingsPath;  // the settings (.INI) file, UTF-8
    std::u16string defaultInstallFolder = kDefaultInstallFolder;
    std::function<std::tm()> localTime;  // the clock of the backup stamp; null: system
    // How long Start waits for another program to let go of the KSV database.
    int32_t busyTimeoutMs = 60000;
};

// How Start runs: a dry run checks everything a run would check (guard, folder and files, the
// lock, keys, duplicates), counts the rows each table would carry, and changes nothing.
struct StartOptions {
    bool dryRun = false;
};

class MainForm {
  public:
    MainForm(FormView& view, FormEnvironment environment);

    // Activation: the folder text from the settings file (or the default folder), emptied when
    // that folder does not exist; once the user has picked a folder, it stays.
    void activated();
    // The folder button: the chosen folder, or an empty text when the dialog was cancelled.
    void folderButtonClicked();
    // The Start button: one whole run. What it did is in lastReport() afterwards.
    void startClicked(StartOptions options = {});
    // Asks a Start running on another thread (or interrupted by a signal) to stop: it stops at
    // its next row, or while it waits for the lock or copies the backup, rolls back, removes an
    // unfinished backup and says so ("データの統合を中止しました。"). Safe from any thread and
    // from a signal handler; a request made while no run is going on is forgotten when the next
    // Start begins. `exitStatus` is the status the stopped run reports (130 for Ctrl-C, 143 for
    // SIGTERM).
    void requestStop(int exitStatus = 130) noexcept;

    const RunReport& lastReport() const { return report; }
    FormView& formView() { return view; }

  private:
    std::u16string readSetting(const std::u16string& section, const std::u16string& key,
                               const std::u16string& defaultValue) const;
    void integrate(const std::u16string& folder, const std::u16string& dtgPath,
                   const std::u16string& ksvPath);

    FormView& view;
    FormEnvironment env;
    RunReport report;
    bool folderPicked = false;  // the user chose the folder: activation leaves it alone
    std::atomic<bool> stopRequested{false};
    std::atomic<int> stopExitStatus{130};
};

}  // namespace dtg
