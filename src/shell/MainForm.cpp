#include "shell/MainForm.h"

#include <chrono>
#include <exception>
#include <new>
#include <tuple>
#include <optional>
#include <utility>

#include "db/Database.h"
#include "model/Text.h"
#include "run/IntegrationRun.h"
#include "run/Messages.h"
#include "run/RunMessages.h"
#include "shell/Backup.h"
#include "shell/FileSystem.h"
#include "shell/Guard.h"
#include "shell/RunLog.h"
#include "shell/Settings.h"

namespace dtg {

MainForm::MainForm(FormView& view_, FormEnvironment environment)
    : view(view_), env(std::move(environment)) {}

std::u16string MainForm::readSetting(const std::u16string& section, const std::u16string& key,
                                     const std::u16string& defaultValue) const {
    return readIniValue(env.settingsPath, section, key, defaultValue);
}

void MainForm::activated() {
    // The folder the user picked stays: activation fills it in only until then.
    if (folderPicked) {
        return;
    }
    std::u16string value = readSetting(u"VORANDE", u"INSTALLPATH", u"");
    if (value.empty()) {
        value = env.defaultInstallFolder;
    }
    value = trimControl(value);
    bool exists = false;
    try {
        exists = directoryExists(value);
    } catch (...) {
    }
    view.setFolderText(exists ? value : std::u16string());
}

void MainForm::folderButtonClicked() {
    const std::optional<std::u16string> folder = view.selectFolder();
    view.setFolderText(folder ? *folder : std::u16string());
    folderPicked = folder.has_value();
}

void MainForm::requestStop(int exitStatus) noexcept {
    stopExitStatus.store(exitStatus);
    stopRequested.store(true);
}

void MainForm::startClicked(StartOptions options) {
    report = RunReport{};
    report.outcome = RunOutcome::Refused;
    report.dryRun = options.dryRun;
    stopRequested.store(false);

    if (!isAnalysisProgramStopped(env.settingsPath)) {
        view.showMessage(msg::kGuardRunning);
        return;
    }
    const std::u16string folder = trimControl(view.folderText());
    if (folder.empty()) {
        view.showMessage(folderWrongMessage(
            folderPicked ? std::nullopt
                         : std::optional(readSetting(u"VORANDE", u"INSTALLPATH", u""))));
        return;
    }
    const std::u16string dtgPath = databaseFolderPath(folder, u"QUILM_DTG.DB");
    if (!fileExists(dtgPath)) {
        view.showMessage(missingFileMessage(DatabaseFile::Dtg, folder, dtgPath));
        return;
    }
    const std::u16string ksvPath = databaseFolderPath(folder, u"KSV_DTG.DB");
    if (!fileExists(ksvPath)) {
        view.showMessage(missingFileMessage(DatabaseFile::Ksv, folder, ksvPath));
        return;
    }
    // One file under both names would be read and appended to at once, under its own lock.
    if (sameFile(dtgPath, ksvPath)) {
        view.showMessage(msg::kSameFile);
        return;
    }

    report.folder = folder;
    const auto started = std::chrono::system_clock::now();
    integrate(folder, dtgPath, ksvPath);
    if (!options.dryRun) {
        appendRunLog(folder, report, started, std::chrono::system_clock::now());
    }
}

void MainForm::integrate(const std::u16string& folder, const std::u16string& dtgPath,
                         const std::u16string& ksvPath) {
    // Declared before the run: the copy's descriptor of the KSV file must outlive the run's
    // connection, whose lock would go with it.
    BackupResult backup;
    RunStatus status(view, stopRequested);
    IntegrationRun run(view, report, status);
    const auto stopped = [&] {
        run.close();
        report.markRolledBack();
        report.outcome = RunOutcome::Stopped;
        report.stoppedExitStatus = stopExitStatus.load();
        status.clear();
        view.showMessage(stoppedMessage(report));
    };

    // The write lock first: from here on no other program can change the KSV database, so the
    // backup is exactly the database the run starts from.
    if (const std::optional<LockFailure> failure = run.lockKsv(ksvPath, env.busyTimeoutMs)) {
        if (status.stopAsked()) {
            stopped();
            return;
        }
        report.outcome = RunOutcome::BackupFailed;
        view.showMessage(lockFailedMessage(failure->code, failure->error));
        return;
    }
    removeLeftoverPartials(folder);

    report.outcome = RunOutcome::OpenFailed;
    if (!run.openDtg(dtgPath, fileExists)) {
        return;
    }
    if (const std::optional<std::u16string> key = run.keyOutOfRange()) {
        report.outcome = RunOutcome::Refused;
        view.showMessage(keysExhaustedMessage(*key));
        return;
    }
    // Integrating the same works twice is possible, but only knowingly.
    std::tie(report.dtgWorks, report.duplicateWorks) = run.countDuplicateWorks();
    if (report.duplicateWorks > 0) {
        report.duplicateAnswer =
            view.askYesNo(duplicatesQuestion(report.dtgWorks, report.duplicateWorks));
        if (!*report.duplicateAnswer) {
            report.outcome = RunOutcome::DuplicatesDeclined;
            return;
        }
    }
    if (report.dryRun) {
        run.countRowsToCarry();
        run.close();
        report.outcome = RunOutcome::WouldProceed;
        return;
    }

    backup = copyBackup(view, status, folder, ksvPath, env.localTime);
    if (backup.stopped) {
        stopped();
        return;
    }
    if (backup.path.empty()) {
        report.outcome = RunOutcome::BackupFailed;
        status.clear();
        view.showMessage(backupFailedMessage(backup.failure));
        return;
    }
    report.backupPath = backup.path;
    report.backupBytes = backup.bytes;

    // Every exception that leaves the phases ends here: the run's changes are rolled back, both
    // databases closed, and the user told that the run stopped and that nothing was changed.
    try {
        run.integrate();
        run.close();
        report.outcome =
            report.hasLosses() ? RunOutcome::CompletedWithLosses : RunOutcome::Completed;
        status.clear();
        view.showMessage(completionMessage(report, runLogPath(folder)));
        return;
    } catch (const RunStopped&) {
        stopped();
        return;
    } catch (const SqliteException& e) {
        report.interruptionError = e.what();
        report.interruptionCode = e.errorCode();
    } catch (const std::bad_alloc&) {
        report.interruptionError = currentExceptionText();
        report.interruptionCode = kSqliteNoMemory;
    } catch (...) {
        report.interruptionError = currentExceptionText();
    }
    run.close();
    report.markRolledBack();
    report.outcome = RunOutcome::Interrupted;
    status.clear();
    view.showMessage(interruptionMessage(report));
}

}  // namespace dtg
