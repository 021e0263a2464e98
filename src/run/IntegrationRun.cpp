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

namespace {

std::u16string databasePath(const std::u16string& folder, const char16_t* fileName) {
    std::u16string path = folder;
    path += kPathSeparator;
    path += u"quilm_sqlite_db";
    path += kPathSeparator;
    path += fileName;
    return path;
}

}  // namespace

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
    const std::u16string dtgPath = databasePath(folder, u"QUILM_DTG.DB");
    if (!fileExists(dtgPath)) {
        view.showMessage(msg::kDtgMissing);
        return;
    }
    const std::u16string ksvPath = databasePath(folder, u"KSV_DTG.DB");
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
    } catch (const SqliteException& e) {
        report.interruptionError = e.errorMessage() != nullptr ? e.errorMessage() : "";
    } catch (const std::exception& e) {
        report.interruptionError = e.what();
    } catch (...) {
        report.interruptionError = "unknown error";
    }
    closeDtgDatabase();
    closeKsvDatabase();
    report.outcome = RunOutcome::Interrupted;
    view.showMessage(interruptionMessage(report));
}

}  // namespace dtg
