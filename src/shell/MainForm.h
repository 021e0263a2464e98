// The main form's handlers, independent of any window toolkit: the folder text at each
// activation, the folder button, and one whole run of the Start button with its frame of checks,
// lock, backup, connections and the message that tells the user how it ended. The form shows
// nothing of a run itself: run() answers the messages to show, and RunController shows them.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/RunEvents.h"
#include "run/RunReport.h"
#include "shell/FrontEnd.h"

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
    // The bytes free in a folder, or nothing when that cannot be told; null: the system's figure.
    std::function<std::optional<int64_t>(const std::u16string& folder)> freeSpace = nullptr;
    // A restore copies this many pages of the backup between two looks at the user's stop.
    int32_t restorePagesPerStep = 1024;
};

// How Start runs: a dry run checks everything a run would check (guard, folder and files, the
// lock, keys, duplicates), counts the rows each table would carry, and changes nothing. With
// onlyNew, what the KSV database already has is left out from the start (see
// IntegrationRun::onlyNew), whether or not the duplicate question is asked.
struct StartOptions {
    bool dryRun = false;
    bool onlyNew = false;
};

// What a run needs from the one who drives it.
struct RunHooks {
    RunEvents& events;
    // Set when the user asks the run to stop; the status the stopped run then reports (130 for
    // Ctrl-C and 中止, 143 for SIGTERM).
    const std::atomic<bool>& stop;
    const std::atomic<int>& stopExitStatus;
    // The duplicate question, asked when the KSV database already has some of the works.
    std::function<DuplicateAnswer(const std::u16string& question)> askDuplicates;
    // Right before the commit: may wait for the user, and may throw RunStopped.
    std::function<void()> beforeCommit;
};

// How a run ended, and what to tell the user: every message in order, the last one saying how
// the run ended (none for a dry run that found nothing against a run).
struct RunEnd {
    RunReport report;
    std::vector<std::u16string> messages;
};

class MainForm {
  public:
    // `view` serves the folder edit and dialog; the form holds it by reference.
    MainForm(FrontEnd& view, FormEnvironment environment);

    // Activation: the folder text from the settings file (or the default folder), emptied when
    // that folder does not exist; once the user has picked a folder, it stays.
    void activated();
    // The folder button: the chosen folder, or an empty text when the dialog was cancelled.
    void folderButtonClicked();

    // One whole run on the folder `folderText`, on the calling thread. Writes the run's line to
    // the run log before it returns (dry runs write none). Throws nothing but std::bad_alloc.
    RunEnd run(const std::u16string& folderText, StartOptions options, const RunHooks& hooks) const;

    // One whole restore on the folder `folderText`, on the calling thread: the backup `backup`
    // (a file name in the database folder, or a path) put in place of KSV_DTG.DB's content. The
    // guard, the folder and the backup are checked, the KSV write lock taken as a run takes it,
    // a backup of the current content made, the backup's pages copied inside the lock and the
    // result compared with it; a restore that does not end with its content in place leaves
    // KSV_DTG.DB as it was. Writes its line to the run log (outcome "restored" when done) once
    // past the folder checks. `hooks.askDuplicates` is not used. Throws nothing but
    // std::bad_alloc.
    RunEnd restore(const std::u16string& folderText, const std::u16string& backup,
                   const RunHooks& hooks) const;

  private:
    // The folder the settings gave, for the message of a wrong folder; nothing once the user
    // picked one.
    std::optional<std::u16string> settingsFolder() const;

    FrontEnd& view;
    FormEnvironment env;
    bool folderPicked = false;  // the user chose the folder: activation leaves it alone
};

}  // namespace dtg
