#include "shell/MainForm.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <tuple>
#include <utility>

#include "db/Database.h"
#include "db/Messages.h"
#include "model/RowReader.h"
#include "model/Text.h"
#include "run/IntegrationRun.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"
#include "shell/Backup.h"
#include "shell/BackupKeeping.h"
#include "shell/FileSystem.h"
#include "shell/Guard.h"
#include "shell/RunLog.h"
#include "shell/Settings.h"

namespace dtg {

namespace {

// A run that ends before it carries anything: how it ended and what the user is told. Every
// step of the frame throws it; run() catches it in one place.
struct RunRefused {
    RunOutcome outcome;
    std::u16string message;
};

// The two databases of an installation folder.
struct FolderFiles {
    std::u16string folder;
    std::u16string dtg;
    std::u16string ksv;
};

// The checks before anything is opened: the analysis program, the folder and its two files.
FolderFiles checkedFolder(const std::string& settingsPath, const std::u16string& folderText,
                          const std::optional<std::u16string>& settingsFolder) {
    if (!isAnalysisProgramStopped(settingsPath)) {
        throw RunRefused{RunOutcome::Refused, msg::kGuardRunning};
    }
    FolderFiles files;
    files.folder = trimControl(folderText);
    if (files.folder.empty()) {
        throw RunRefused{RunOutcome::Refused, folderWrongMessage(settingsFolder)};
    }
    files.dtg = databaseFolderPath(files.folder, u"QUILM_DTG.DB");
    if (!fileExists(files.dtg)) {
        throw RunRefused{RunOutcome::Refused,
                         missingFileMessage(DatabaseFile::Dtg, files.folder, files.dtg)};
    }
    files.ksv = databaseFolderPath(files.folder, u"KSV_DTG.DB");
    if (!fileExists(files.ksv)) {
        throw RunRefused{RunOutcome::Refused,
                         missingFileMessage(DatabaseFile::Ksv, files.folder, files.ksv)};
    }
    // One file under both names would be read and appended to at once, under its own lock.
    if (sameFile(files.dtg, files.ksv)) {
        throw RunRefused{RunOutcome::Refused, msg::kSameFile};
    }
    return files;
}

// The size of a file, or 0 when it cannot be told.
int64_t fileBytes(const std::u16string& path) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(std::filesystem::path(path), error);
    return error ? 0 : static_cast<int64_t>(bytes);
}

// The room the run needs and what the database folder has; refuses the run when it is short, so
// that no backup is copied for a run that would fail at its last table.
void checkSpace(const FormEnvironment& env, const FolderFiles& files, RunReport& report) {
    SpaceCheck space;
    space.needed = spaceNeeded(fileBytes(files.ksv), fileBytes(files.dtg));
    const std::u16string databaseFolder = databaseFolderPath(files.folder, u"");
    space.free = env.freeSpace ? env.freeSpace(databaseFolder) : freeSpace(databaseFolder);
    for (const StoredBackup& stored : storedBackups(toUtf8(databaseFolder))) {
        ++space.backups;
        space.backupBytes += stored.bytes;
    }
    report.space = space;
    if (space.free && *space.free < space.needed) {
        throw RunRefused{RunOutcome::Refused, spaceShortMessage(space)};
    }
}

// The settings' BACKUPKEEP: how many backups of completed runs to keep; 0 (also missing or not a
// number) keeps every one.
int backupsToKeep(const std::string& settingsPath) {
    const std::string text =
        toUtf8(trimControl(readIniValue(settingsPath, u"VORANDE", u"BACKUPKEEP", u"")));
    int keep = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), keep);
    return error == std::errc() && end == text.data() + text.size() && keep > 0 ? keep : 0;
}

void append(std::vector<std::u16string>& messages, std::vector<std::u16string> more) {
    for (std::u16string& text : more) {
        messages.push_back(std::move(text));
    }
}

// The run itself, from the lock to the message that says how it ended. Fills `end`; throws
// RunRefused for a run that ends before the tables.
void integrate(const FormEnvironment& env, const FolderFiles& files, StartOptions options,
               const RunHooks& hooks, RunEnd& end) {
    const bool dryRun = options.dryRun;
    RunReport& report = end.report;
    // Declared before the run: the copy's descriptor of the KSV file must outlive the run's
    // connection, whose lock would go with it.
    BackupResult backup;
    RunStatus status(hooks.events, hooks.stop);
    status.holdCommitWith(hooks.beforeCommit);
    IntegrationRun run(report, status);
    const auto stopped = [&] {
        append(end.messages, run.close());
        report.markRolledBack();
        removeUnchangedBackup(files.ksv, report);
        report.outcome = RunOutcome::Stopped;
        report.stoppedExitStatus = hooks.stopExitStatus.load();
        end.messages.push_back(stoppedMessage(report));
    };

    // The write lock first: from here on no other program can change the KSV database, so the
    // backup is exactly the database the run starts from.
    if (const std::optional<LockFailure> failure = run.lockKsv(files.ksv, env.busyTimeoutMs)) {
        if (status.stopAsked()) {
            stopped();
            return;
        }
        report.backupError = failure->error;
        throw RunRefused{RunOutcome::BackupFailed,
                         lockFailedMessage(failure->code, failure->error)};
    }
    removeLeftoverPartials(files.folder);

    if (std::optional<std::u16string> message = run.openDtg(files.dtg, fileExists)) {
        throw RunRefused{RunOutcome::OpenFailed, std::move(*message)};
    }
    if (const std::optional<std::u16string> key = run.keyOutOfRange()) {
        throw RunRefused{RunOutcome::Refused, keysExhaustedMessage(*key)};
    }
    // Integrating the same works twice is possible, but only knowingly.
    std::tie(report.dtgWorks, report.duplicateWorks) = run.countDuplicateWorks();
    report.onlyNew = options.onlyNew;
    if (report.duplicateWorks > 0) {
        RunEvent found;
        found.kind = RunEvent::Kind::DuplicatesFound;
        found.done = report.duplicateWorks;
        found.total = report.dtgWorks;
        status.publish(found);
        const DuplicateAnswer answer =
            hooks.askDuplicates(duplicatesQuestion(report.dtgWorks, report.duplicateWorks));
        // A dry run asks nobody: the command line decides, and no answer is recorded.
        report.duplicateAnswer = dryRun ? std::nullopt : std::optional(answer);
        if (answer == DuplicateAnswer::Cancel) {
            report.outcome = RunOutcome::DuplicatesDeclined;
            return;
        }
        report.onlyNew = answer == DuplicateAnswer::OnlyNew;
    }
    if (report.onlyNew) {
        run.onlyNew();
        // When the KSV database has everything, nothing is written and no backup is needed.
        if (!dryRun && run.nothingToWrite()) {
            append(end.messages, run.close());
            report.outcome = RunOutcome::NothingNew;
            end.messages.push_back(nothingNewMessage());
            return;
        }
    }
    // The room is checked once the run knows it will copy and write something.
    checkSpace(env, files, report);
    if (dryRun) {
        run.countRowsToWrite();
    }
    if (status.stopAsked()) {
        stopped();
        return;
    }
    if (dryRun) {
        append(end.messages, run.close());
        report.outcome = RunOutcome::WouldProceed;
        return;
    }

    backup = copyBackup(status, files.folder, files.ksv, env.localTime);
    if (backup.stopped) {
        stopped();
        return;
    }
    if (backup.path.empty()) {
        report.backupError = backup.reason;
        throw RunRefused{RunOutcome::BackupFailed, backupFailedMessage(backup.failure)};
    }
    report.backupPath = backup.path;
    report.backupBytes = backup.bytes;

    // Every exception that leaves the phases ends here: the run's changes are rolled back, both
    // databases closed, and the user told that the run stopped and that nothing was changed. A
    // statement that a stop ended fails with its own error: the stop is what ended the run.
    try {
        run.integrate();
        append(end.messages, run.close());
        report.outcome =
            report.hasLosses() ? RunOutcome::CompletedWithLosses : RunOutcome::Completed;
        if (const int keep = backupsToKeep(env.settingsPath); keep > 0) {
            report.backupsRemoved =
                removeOlderBackups(toUtf8(databaseFolderPath(files.folder, u"")), keep,
                                   std::string(fileNameOfPath(toUtf8(report.backupPath))));
        }
        // The completion message names the run log: it is made once the log is written.
        return;
    } catch (const RunStopped&) {
        stopped();
        return;
    } catch (const SqliteException& e) {
        if (status.stopAsked()) {
            stopped();
            return;
        }
        report.interruptionError = e.what();
        report.interruptionCode = failureCode(e);
    } catch (const std::bad_alloc&) {
        report.interruptionError = currentExceptionText();
        report.interruptionCode = kSqliteNoMemory;
    } catch (...) {
        report.interruptionError = currentExceptionText();
    }
    append(end.messages, run.close());
    report.markRolledBack();
    removeUnchangedBackup(files.ksv, report);
    report.outcome = RunOutcome::Interrupted;
    end.messages.push_back(interruptionMessage(report));
}

}  // namespace

MainForm::MainForm(FrontEnd& view_, FormEnvironment environment)
    : view(view_), env(std::move(environment)) {}

void MainForm::activated() {
    // The folder the user picked stays: activation fills it in only until then.
    if (folderPicked) {
        return;
    }
    std::u16string value = readIniValue(env.settingsPath, u"VORANDE", u"INSTALLPATH", u"");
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

std::optional<std::u16string> MainForm::settingsFolder() const {
    // An empty folder that came from the settings: the message names what they gave.
    if (folderPicked) {
        return std::nullopt;
    }
    return readIniValue(env.settingsPath, u"VORANDE", u"INSTALLPATH", u"");
}

RunEnd MainForm::run(const std::u16string& folderText, StartOptions options,
                     const RunHooks& hooks) const {
    RunEnd end;
    RunReport& report = end.report;
    report.outcome = RunOutcome::Refused;
    report.dryRun = options.dryRun;
    FolderFiles files;
    try {
        files = checkedFolder(env.settingsPath, folderText, settingsFolder());
    } catch (const RunRefused& refused) {
        report.outcome = refused.outcome;
        end.messages.push_back(refused.message);
        return end;
    }

    report.folder = files.folder;
    const auto started = std::chrono::system_clock::now();
    try {
        integrate(env, files, options, hooks, end);
    } catch (const RunRefused& refused) {
        report.outcome = refused.outcome;
        end.messages.push_back(refused.message);
    }
    // Written before anything is shown: the run's time is its own, not the message box's.
    if (!options.dryRun) {
        appendRunLog(files.folder, report, started, std::chrono::system_clock::now());
    }
    if (report.outcome == RunOutcome::Completed ||
        report.outcome == RunOutcome::CompletedWithLosses) {
        end.messages.push_back(
            completionMessage(report, report.logError.empty() ? runLogPath(files.folder) : u""));
    }
    return end;
}

}  // namespace dtg
