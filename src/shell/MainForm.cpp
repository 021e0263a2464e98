#include "shell/MainForm.h"

#include <exception>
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

    const std::optional<std::u16string> backup =
        backupKsvDatabase(view, folder, ksvPath, env.localTime);
    if (!backup) {
        report.outcome = RunOutcome::BackupFailed;
        return;
    }
    report.backupPath = *backup;
    integrate(dtgPath, ksvPath);
}

void MainForm::integrate(const std::u16string& dtgPath, const std::u16string& ksvPath) {
    report.outcome = RunOutcome::OpenFailed;
    IntegrationRun run(view, report);
    bool ksvFailed = false;
    if (!run.open(dtgPath, ksvPath, fileExists, ksvFailed)) {
        if (ksvFailed) {
            view.showMessage(msg::kKsvConnectFailed);
        }
        return;
    }
    // Every exception that leaves the phases ends here, after the rollback: both databases are
    // closed and the user is told that the run stopped and that nothing was changed.
    try {
        run.integrate();
        run.close();
        report.outcome =
            report.hasLosses() ? RunOutcome::CompletedWithLosses : RunOutcome::Completed;
        view.showMessage(completionMessage(report));
        return;
    } catch (...) {
        report.interruptionError = currentExceptionText();
    }
    run.close();
    report.outcome = RunOutcome::Interrupted;
    view.showMessage(interruptionMessage(report));
}

}  // namespace dtg
