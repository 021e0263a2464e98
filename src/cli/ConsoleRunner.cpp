#include "cli/ConsoleRunner.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/ConsolePlatform.h"
#include "cli/Summary.h"
#include "db/Messages.h"
#include "model/Text.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"
#include "shell/FileSystem.h"
#include "shell/FrontEnd.h"
#include "shell/RunController.h"
#include "shell/Settings.h"

namespace dtg {

namespace {

constexpr char kProgramName[] = "dtg-integrate-cli";

constexpr char kFooter[] =
    "The program writes into KSV_DTG.DB: it appends every row of QUILM_DTG.DB with new keys,\n"
    "after making a backup of KSV_DTG.DB beside it (KSV_DTG_yymmddhhmmss.DB). A run that does\n"
    "not complete (an error, Ctrl-C, SIGTERM) is rolled back and leaves KSV_DTG.DB as it was;\n"
    "its backup, then a copy of nothing new, is removed. BACKUPKEEP=N in the settings keeps\n"
    "the newest N backups of completed runs (0 or missing: all).\n"
    "\n"
    "--restore puts a backup's content back into KSV_DTG.DB, after a backup of what it holds now\n"
    "(so that the restore can be undone); one that does not complete leaves KSV_DTG.DB as it was.\n"
    "\n"
    "Exit status:\n"
    "  0    completed (--dry-run: a run would go ahead; --only-new: also nothing new to write;\n"
    "       --restore: restored)\n"
    "  1    completed, but some data was not carried whole\n"
    "  2    refused (program running, folder, files, keys, disk room, backup); nothing written\n"
    "  3    the DTG database (QUILM_DTG.DB) did not open\n"
    "  4    interrupted by an error and rolled back (--restore: KSV_DTG.DB as it was)\n"
    "  5    works already in KSV_DTG.DB, and neither --only-new nor --allow-duplicates\n"
    "  64   usage error\n"
    "  130  stopped by Ctrl-C (SIGINT) and rolled back\n"
    "  143  stopped by SIGTERM and rolled back\n";

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The front end on a terminal: messages and the duplicate question go to the error stream, one
// per line, and are kept for the JSON summary. Progress, when on, is either the status line
// redrawn in place (a terminal) or one line per stage (the backup, each table) when it ends.
class ConsoleView : public FrontEnd {
  public:
    enum class Progress { Off, Lines, InPlace };

    // `answer`: what the command line answers the duplicate question.
    ConsoleView(std::ostream& err_, Progress progress_, DuplicateAnswer answer_)
        : err(err_), progress(progress_), answer(answer_) {}

    // Every message and question shown, in order (UTF-8).
    const std::vector<std::string>& shown() const { return texts; }

    // A text of the program's own, shown like a message.
    void say(const std::u16string& text) { showMessage(text); }

    void showMessage(const std::u16string& text) override {
        endStage();
        clearLine();
        texts.push_back(toUtf8(text));
        err << texts.back() << '\n' << std::flush;
    }
    // Nobody answers at a console: the run is not stopped on a question.
    bool askStop(const std::u16string&) override { return false; }
    // Nobody answers at a console: the run goes on only when the command line said so.
    DuplicateAnswer askDuplicates(const std::u16string& text) override {
        // Nobody can answer here: the question becomes a statement of what was found and what
        // the command line made of it.
        static_cast<void>(text);
        clearLine();
        texts.push_back(toUtf8(duplicatesFound(duplicates.total, duplicates.done)));
        const char16_t* decided = answer == DuplicateAnswer::OnlyNew ? msg::kConsoleOnlyNew
                                  : answer == DuplicateAnswer::All ? msg::kConsoleDuplicatesAllowed
                                                                   : msg::kConsoleDuplicatesRefused;
        err << texts.back() << '\n' << toUtf8(decided) << '\n' << std::flush;
        return answer;
    }
    void runEvent(const RunEvent& event) override {
        using Kind = RunEvent::Kind;
        if (event.kind == Kind::DuplicatesFound) {
            duplicates = event;
            return;
        }
        // The user must know why nothing moves, whatever the progress setting.
        if (event.kind == Kind::WaitingForLock) {
            clearLine();
            err << toUtf8(msg::kWaitingForKsv) << '\n' << std::flush;
            return;
        }
        if (progress != Progress::Lines) {
            return;
        }
        switch (event.kind) {
            case Kind::BackupDone:
                err << "backup: " << toUtf8(event.text) << " (" << grouped(event.total)
                    << " bytes)\n"
                    << std::flush;
                break;
            case Kind::Sorting:
                openTable = event.table;
                sorting = true;
                break;
            case Kind::TableStarted:
            case Kind::RowsDone:
                sorting = false;
                openTable = event.table;
                tableRows = event.total;
                tablePosition = event.done;
                break;
            case Kind::TableEnded:
                if (event.table) {
                    err << tableName(*event.table) << ": " << grouped(event.total) << " rows\n"
                        << std::flush;
                }
                openTable.reset();
                break;
            default:
                break;
        }
    }
    void showProgress(const ProgressLine& line) override {
        if (progress != Progress::InPlace) {
            return;
        }
        if (line.text.empty()) {
            clearLine();
            return;
        }
        // At most ten redraws a second; the line is cleared to its end, so that a shorter text
        // leaves nothing of the longer one behind.
        const auto now = std::chrono::steady_clock::now();
        if (lineOpen && now - lastDraw < kRedrawInterval) {
            return;
        }
        lastDraw = now;
        err << '\r' << toUtf8(line.text) << "\x1b[K" << std::flush;
        lineOpen = true;
    }
    void runningChanged(bool) override {}
    std::u16string folderText() const override { return folder; }
    void setFolderText(const std::u16string& text) override { folder = text; }
    std::optional<std::u16string> selectFolder() override { return std::nullopt; }

  private:
    static std::string grouped(int64_t number) { return toUtf8(groupedNumber(number)); }

    // A table that a stop or an error left gets its line with the rows it had reached.
    void endStage() {
        if (progress != Progress::Lines || !openTable) {
            return;
        }
        err << tableName(*openTable) << ": not finished (";
        if (sorting) {
            err << "sorting)\n";
        } else {
            err << grouped(tablePosition) << " / " << grouped(tableRows) << " rows)\n";
        }
        err << std::flush;
        openTable.reset();
    }
    void clearLine() {
        if (lineOpen) {
            err << "\r\x1b[K" << std::flush;
            lineOpen = false;
        }
    }

    std::ostream& err;
    Progress progress;
    DuplicateAnswer answer;
    std::vector<std::string> texts;
    RunEvent duplicates;  // the works found again, told before the question
    std::optional<TableId> openTable;
    bool sorting = false;  // the open table's keys are still being sorted
    int64_t tableRows = 0;
    int64_t tablePosition = 0;
    bool lineOpen = false;
    std::chrono::steady_clock::time_point lastDraw{};
    std::u16string folder;
};

// The window program's settings file beside this program: both programs read the same one. A
// program path without a folder was found through PATH; the system then tells where it lies.
std::string defaultSettingsPath(const std::string& programPath) {
    const std::string program =
        folderOfPath(programPath).empty() ? runningProgramPath() : programPath;
    return std::string(folderOfPath(program)) + "dtg-integrate.INI";
}

// Why the settings file named on the command line cannot be read, or nothing when it can.
std::optional<std::string> unreadableReason(const std::string& path) {
    if (directoryExists(fromUtf8(path))) {
        return "is a folder";
    }
    return readAccessProblem(path);
}

constexpr char kUsageLine[] =
    "Usage: dtg-integrate-cli [OPTIONS] [FOLDER]\n"
    "       dtg-integrate-cli --list-backups [FOLDER]\n"
    "       dtg-integrate-cli --restore BACKUP [FOLDER]\n";

}  // namespace

int runConsole(const std::vector<std::string>& args, const std::string& programPath,
               std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Appends every row of the DTG database (QUILM_DTG.DB) to the KSV database "
        "(KSV_DTG.DB) of an installation folder.",
        kProgramName};
    app.footer(kFooter);
    app.set_version_flag("--version", std::string(kProgramName) + " " + programVersion(),
                         "print the version and exit");
    std::optional<std::string> folder;
    app.add_option("FOLDER", folder,
                   "installation folder; its quilm_sqlite_db folder holds both databases "
                   "(default: INSTALLPATH of the settings file)");
    std::optional<std::string> settings;
    app.add_option(
           "--settings", settings,
           "settings file, section VORANDE, keys EXENAME, INSTALLPATH and BACKUPKEEP (default: "
           "dtg-integrate.INI beside this program; none there means defaults)")
        ->type_name("FILE");
    bool dryRun = false;
    app.add_flag("--dry-run", dryRun,
                 "check everything a run would check and count the rows each table would carry; "
                 "no backup, nothing written");
    bool allowDuplicates = false;
    CLI::Option* allowFlag =
        app.add_flag("--allow-duplicates", allowDuplicates,
                     "go on when KSV_DTG.DB already has works of QUILM_DTG.DB, and integrate "
                     "them again (else exit 5)");
    bool onlyNew = false;
    CLI::Option* onlyNewFlag =
        app.add_flag("--only-new", onlyNew,
                     "integrate only the works KSV_DTG.DB does not have yet, with their rows, and "
                     "the fuel rows it does not have; nothing new: nothing written, no backup")
            ->excludes(allowFlag);
    std::optional<std::string> restore;
    CLI::Option* restoreOption =
        app.add_option("--restore", restore,
                       "put the backup BACKUP (a file name in the database folder, or a path) "
                       "back into KSV_DTG.DB, after a backup of what it holds now")
            ->type_name("BACKUP");
    bool listBackups = false;
    CLI::Option* listOption = app.add_flag(
        "--list-backups", listBackups,
        "list the backups in the database folder, newest first, with what each run wrote");
    restoreOption->excludes(listOption);
    for (CLI::Option* option : {app.get_option("--dry-run"), allowFlag, onlyNewFlag}) {
        restoreOption->excludes(option);
        listOption->excludes(option);
    }
    bool json = false;
    app.add_flag("--json", json, "print the summary as one JSON object");
    bool progressOn = false;
    bool progressOff = false;
    CLI::Option* progressFlag = app.add_flag(
        "--progress", progressOn,
        "show progress even when the error stream is not a terminal (one line per stage)");
    app.add_flag("--no-progress", progressOff,
                 "no progress (default: shown when the error stream is a terminal)")
        ->excludes(progressFlag);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {  // --help, --version
            return app.exit(e, out, err);
        }
        err << kProgramName << ": " << e.what() << '\n'
            << kUsageLine << "Run with --help for more information.\n";
        return kExitUsage;
    }
    if (settings) {
        if (const std::optional<std::string> reason = unreadableReason(*settings)) {
            err << kProgramName << ": --settings " << *settings << ": " << *reason << '\n'
                << kUsageLine;
            return kExitUsage;
        }
    }

    const bool terminal = &err == &std::cerr && errorStreamIsTerminal();
    ConsoleView::Progress progress = ConsoleView::Progress::Off;
    if (!progressOff && (progressOn || terminal)) {
        progress = terminal ? ConsoleView::Progress::InPlace : ConsoleView::Progress::Lines;
    }
    ConsoleView view(err, progress,
                     onlyNew           ? DuplicateAnswer::OnlyNew
                     : allowDuplicates ? DuplicateAnswer::All
                                       : DuplicateAnswer::Cancel);
    FormEnvironment environment;
    environment.settingsPath = settings ? *settings : defaultSettingsPath(programPath);
    RunController controller(view, std::move(environment));
    if (folder) {
        view.setFolderText(fromUtf8(*folder));
    } else {
        controller.activated();
    }
    if (listBackups) {
        const std::u16string listed = trimControl(view.folderText());
        if (listed.empty() || !directoryExists(listed)) {
            view.say(folderWrongMessage(std::nullopt));
            return kExitRefused;
        }
        const std::vector<BackupRow> rows = dtg::listBackups(listed);
        // The folder looked in, as a user writes it: without its closing separator.
        std::u16string databaseFolder = databaseFolderPath(listed, u"");
        databaseFolder.pop_back();
        if (json) {
            printBackupListJson(databaseFolder, rows, out);
        } else {
            printBackupList(databaseFolder, rows, out);
        }
        return kExitCompleted;
    }
    {
        const StopRequests stopRequests(controller);
        if (restore) {
            controller.restoreClicked(fromUtf8(*restore));
        } else {
            controller.startClicked(StartOptions{.dryRun = dryRun, .onlyNew = onlyNew});
        }
    }
    const RunReport report = controller.lastReport();
    const int status = report.exitStatus();
    if (report.outcome == RunOutcome::WouldProceed) {
        view.say(msg::kDryRunDone);
    }
    if (json) {
        printSummaryJson(report, status, view.shown(), out);
        return status;
    }
    if (restore) {
        if (report.outcome == RunOutcome::Restored || report.outcome == RunOutcome::Interrupted ||
            report.outcome == RunOutcome::Stopped) {
            printRestoreSummary(report, out);
        } else if (!report.logError.empty()) {
            err << toUtf8(msg::kConsoleLogNotWritten) << report.logError << '\n';
        }
        return status;
    }
    switch (report.outcome) {
        case RunOutcome::Completed:
        case RunOutcome::CompletedWithLosses:
        case RunOutcome::NothingNew:
        case RunOutcome::Interrupted:
        case RunOutcome::Stopped:
            printSummary(report, out);
            break;
        case RunOutcome::WouldProceed:
            printDryRunSummary(report, out);
            break;
        default:
            // No summary for a run that did not start; the log's trouble is said all the same.
            if (!report.logError.empty()) {
                err << toUtf8(msg::kConsoleLogNotWritten) << report.logError << '\n';
            }
            break;
    }
    return status;
}

}  // namespace dtg
