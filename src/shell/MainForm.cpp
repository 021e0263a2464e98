#include "shell/MainForm.h"

#include <exception>
#include <new>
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
#include "shell/Settings.h"

namespace dtg {

MainForm::MainForm(FormView& view_, FormEnvironment environment)
    : view(view_), env(std::move(environment)) {}

std::u16string MainForm::readSetting(const std::u16string& section, const std::u16string& key,
                                     const std::u16string& defaultValue) const {
    return readIniValue(env.settingsPath, section, key, defaultValue);
}

void MainForm::activated() {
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
}

void MainForm::startClicked() {
    report = RunReport{};
    report.outcome = RunOutcome::Refused;

    if (!isAnalysisProgramStopped(env.settingsPath)) {
        view.showMessage(msg::kGuardRunning);
        return;
    }
    const std::u16string folder = trimControl(view.folderText());
    if (folder.empty()) {
        view.showMessage(msg::kFolderWrong);
        return;
    }
    const std::u16string dtgPath = databaseFolderPath(folder, u"QUILM_DTG.DB");
    if (!fileExists(dtgPath)) {
        view.showMessage(msg::kDtgMissing);
        return;
    }
    const std::u16string ksvPath = databaseFolderPath(folder, u"KSV_DTG.DB");
    if (!fileExists(ksvPath)) {
        view.showMessage(msg::kKsvMissing);
        return;
    }
    // One file under both names would be read and appended to at once, under its own lock.
    if (sameFile(dtgPath, ksvPath)) {
        view.showMessage(msg::kSameFile);
        return;
    }

    integrate(folder, dtgPath, ksvPath);
}

void MainForm::integrate(const std::u16string& folder, const std::u16string& dtgPath,
                         const std::u16string& ksvPath) {
    // Declared before the run: the copy's descriptor of the KSV file must outlive the run's
    // connection, whose lock would go with it.
    BackupResult backup;
    IntegrationRun run(view, report);

    // The write lock first: from here on no other program can change the KSV database, so the
    // backup is exactly the database the run starts from.
    if (const std::optional<LockFailure> failure = run.lockKsv(ksvPath, env.busyTimeoutMs)) {
        report.outcome = RunOutcome::BackupFailed;
        view.showMessage(backupFailedMessage(std::u16string(lockFailureReason(failure->code)) +
                                             u"\r\n" + fromUtf8(failure->error)));
        return;
    }
    removeLeftoverPartials(folder);

    report.outcome = RunOutcome::OpenFailed;
    if (!run.openDtg(dtgPath, fileExists)) {
        return;
    }
    if (const std::optional<std::u16string> key = run.keyOutOfRange()) {
        report.outcome = RunOutcome::Refused;
        view.showMessage(std::u16string(msg::kKeysExhausted) + u"\r\n" + msg::kKeyLabel + *key);
        return;
    }

    backup = copyBackup(view, folder, ksvPath, env.localTime);
    if (backup.path.empty()) {
        report.outcome = RunOutcome::BackupFailed;
        view.showMessage(backupFailedMessage(fromUtf8(backup.reason)));
        return;
    }
    report.backupPath = backup.path;

    // Every exception that leaves the phases ends here: the run's changes are rolled back, both
    // databases closed, and the user told that the run stopped and that nothing was changed.
    try {
        run.integrate();
        run.close();
        report.outcome =
            report.hasLosses() ? RunOutcome::CompletedWithLosses : RunOutcome::Completed;
        view.showMessage(completionMessage(report));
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
    view.showMessage(interruptionMessage(report));
}

}  // namespace dtg
