// MainForm::restore: the frame of a restore, as MainForm::run is the frame of a run.
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "db/Database.h"
#include "db/Messages.h"
#include "model/Text.h"
#include "run/RestoreRun.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"
#include "shell/Backup.h"
#include "shell/FileSystem.h"
#include "shell/Guard.h"
#include "shell/MainForm.h"
#include "shell/RunLog.h"

namespace dtg {

namespace {

// A restore that ends before anything is written: how it ended and what the user is told.
struct RestoreRefused {
    RunOutcome outcome;
    std::u16string message;
};

RestoreSourceFault faultOf(SourceProblem problem) {
    switch (problem) {
        case SourceProblem::Unreadable:
            return RestoreSourceFault::Unreadable;
        case SourceProblem::Damaged:
            return RestoreSourceFault::Damaged;
        case SourceProblem::Foreign:
            break;
    }
    return RestoreSourceFault::Foreign;
}

// The backup's path: a bare file name lies in the database folder, as the list names it.
std::u16string backupPathOf(const std::u16string& folder, const std::u16string& backup) {
    const std::u16string trimmed = trimControl(backup);
    if (trimmed.find_first_of(u"/\\") == std::u16string::npos) {
        return databaseFolderPath(folder, trimmed);
    }
    return trimmed;
}

// From the backup's check to the message that says how it ended. Fills `end`; throws
// RestoreRefused for a restore that ends before its copy.
void restoreFrom(const FormEnvironment& env, const std::u16string& folder,
                 const std::u16string& ksvPath, const RunHooks& hooks, RunEnd& end) {
    RunReport& report = end.report;
    // Declared before the restore: the copy's descriptor of the KSV file must outlive the
    // restore's connection, whose lock would go with it.
    BackupResult backup;
    RunStatus status(hooks.events, hooks.stop);
    status.holdCommitWith(hooks.beforeCommit);
    RestoreRun run(status);
    const auto closeRun = [&] {
        for (std::u16string& text : run.close()) {
            end.messages.push_back(std::move(text));
        }
        // Rolled back: the copy made before the restore holds what KSV_DTG.DB holds again.
        removeUnchangedBackup(ksvPath, report);
    };
    const auto stopped = [&] {
        closeRun();
        report.outcome = RunOutcome::Stopped;
        report.stoppedExitStatus = hooks.stopExitStatus.load();
        end.messages.push_back(restoreStoppedMessage(report));
    };
    const auto refuse = [&](RunOutcome outcome, std::u16string message) {
        run.close();
        throw RestoreRefused{outcome, std::move(message)};
    };

    try {
        if (const std::optional<SourceCheck> problem = run.openSource(report.restoredFrom)) {
            refuse(RunOutcome::Refused, restoreSourceMessage(faultOf(problem->problem),
                                                             report.restoredFrom, problem->error));
        }
    } catch (const RunStopped&) {
        stopped();
        return;
    }
    if (const std::optional<LockFailure> failure = run.lockKsv(ksvPath, env.busyTimeoutMs)) {
        if (status.stopAsked()) {
            stopped();
            return;
        }
        report.backupError = failure->error;
        refuse(RunOutcome::BackupFailed, lockFailedMessage(failure->code, failure->error, true));
    }
    removeLeftoverPartials(folder);

    // What KSV_DTG.DB holds now is kept first, so that the restore itself can be undone.
    backup = copyBackup(status, folder, ksvPath, env.localTime);
    if (backup.stopped) {
        stopped();
        return;
    }
    if (backup.path.empty()) {
        report.backupError = backup.reason;
        refuse(RunOutcome::BackupFailed,
               std::u16string(msg::kRestoreFailed) + u"\r\n" + backupFailedMessage(backup.failure));
    }
    report.backupPath = backup.path;
    report.backupBytes = backup.bytes;

    bool mismatch = false;
    try {
        if (run.restore(backup.path, env.restorePagesPerStep)) {
            for (std::u16string& text : run.close()) {
                end.messages.push_back(std::move(text));
            }
            report.outcome = RunOutcome::Restored;
            return;
        }
        mismatch = true;
        report.interruptionError = "the restored database did not match the backup";
    } catch (const RunStopped&) {
        stopped();
        return;
    } catch (const SqliteException& e) {
        if (status.stopAsked()) {
            stopped();
            return;
        }
        report.interruptionError = e.what();
        report.interruptionCode = e.errorCode();
    } catch (const std::bad_alloc&) {
        report.interruptionError = currentExceptionText();
        report.interruptionCode = kSqliteNoMemory;
    } catch (...) {
        report.interruptionError = currentExceptionText();
    }
    closeRun();
    report.outcome = RunOutcome::Interrupted;
    end.messages.push_back(restoreFailedMessage(report, mismatch));
}

}  // namespace

RunEnd MainForm::restore(const std::u16string& folderText, const std::u16string& backup,
                         const RunHooks& hooks) const {
    RunEnd end;
    RunReport& report = end.report;
    report.outcome = RunOutcome::Refused;
    const auto refused = [&end](std::u16string message) {
        end.messages.push_back(std::move(message));
        return end;
    };
    if (!isAnalysisProgramStopped(env.settingsPath)) {
        return refused(msg::kGuardRunning);
    }
    const std::u16string folder = trimControl(folderText);
    if (folder.empty()) {
        return refused(folderWrongMessage(settingsFolder()));
    }
    const std::u16string ksvPath = databaseFolderPath(folder, u"KSV_DTG.DB");
    if (!fileExists(ksvPath)) {
        return refused(missingFileMessage(DatabaseFile::Ksv, folder, ksvPath));
    }
    report.restoredFrom = backupPathOf(folder, backup);
    if (!fileExists(report.restoredFrom)) {
        return refused(restoreSourceMessage(RestoreSourceFault::Missing, report.restoredFrom, ""));
    }
    // Put back onto itself, the file would be read and written at once.
    if (sameFile(report.restoredFrom, ksvPath)) {
        return refused(restoreSourceMessage(RestoreSourceFault::IsKsv, report.restoredFrom, ""));
    }

    report.folder = folder;
    const auto started = std::chrono::system_clock::now();
    try {
        restoreFrom(env, folder, ksvPath, hooks, end);
    } catch (const RestoreRefused& refusal) {
        report.outcome = refusal.outcome;
        end.messages.push_back(refusal.message);
    }
    // Written before anything is shown: the restore's time is its own, not the message box's.
    appendRunLog(folder, report, started, std::chrono::system_clock::now());
    if (report.outcome == RunOutcome::Restored) {
        end.messages.push_back(
            restoredMessage(report, report.logError.empty() ? runLogPath(folder) : u""));
    }
    return end;
}

}  // namespace dtg
