// The Start button's run: guard, folder and file checks, backup, connections, the phases under
// one catch-all handler, closing, and the message that tells the user how it ended.
#include <exception>
#include <string>

#include "model/Text.h"
#include "run/Messages.h"
#include "run/RunMessages.h"
#include "shell/FileSystem.h"
#include "shell/TfrmMain.h"

namespace dtg {

void TfrmMain::btnSearchStartClick() {
    report = RunReport{};
    report.outcome = RunOutcome::Refused;

    if (!isAnalysisProgramStopped()) {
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

    if (!backupKsvDatabase(folder, ksvPath)) {
        report.outcome = RunOutcome::BackupFailed;
        return;
    }

    report.outcome = RunOutcome::OpenFailed;
    if (!openDtgDatabase(dtgPath)) {
        return;
    }
    if (!openKsvDatabase(ksvPath)) {
        closeDtgDatabase();
        view.showMessage(msg::kKsvConnectFailed);
        return;
    }

    // Every exception that leaves the phases ends here: both databases are closed and the user
    // is told that the run stopped; the batches committed before it stay.
    try {
        resetRunState();
        runIntegrationPhases();
        closeDtgDatabase();
        closeKsvDatabase();
        report.outcome =
            report.hasLosses() ? RunOutcome::CompletedWithLosses : RunOutcome::Completed;
        view.showMessage(completionMessage(report));
        return;
    } catch (...) {
        report.interruptionError = currentExceptionText();
    }
    closeDtgDatabase();
    closeKsvDatabase();
    report.outcome = RunOutcome::Interrupted;
    view.showMessage(interruptionMessage(report));
}

}  // namespace dtg
