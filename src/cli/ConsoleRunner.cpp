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
#include "model/Text.h"
#include "run/Messages.h"
#include "run/RunStatus.h"
#include "shell/FileSystem.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"

namespace dtg {

namespace {

constexpr char kProgramName[] = "dtg-integrate-cli";

constexpr char kFooter[] =
    "The program writes into KSV_DTG.DB: it appends every row of QUILM_DTG.DB with new keys,\n"
    "after making a backup of KSV_DTG.DB beside it (KSV_DTG_yymmddhhmmss.DB). A run that does\n"
    "not complete (an error, Ctrl-C, SIGTERM) is rolled back and leaves KSV_DTG.DB as it was.\n"
    "\n"
    "Exit status:\n"
    "  0    completed (--dry-run: a run would go ahead)\n"
    "  1    completed, but some data was not carried whole\n"
    "  2    refused (program running, folder, files, keys, backup); nothing written\n"
    "  3    the DTG database (QUILM_DTG.DB) did not open\n"
    "  4    interrupted by an error and rolled back\n"
    "  5    works already in KSV_DTG.DB, and no --allow-duplicates\n"
    "  64   usage error\n"
    "  130  stopped by Ctrl-C (SIGINT) and rolled back\n"
    "  143  stopped by SIGTERM and rolled back\n";

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The window services on a terminal: messages and the duplicate question go to the error stream,
// one per line, and are kept for the JSON summary. Progress, when on, is either the run's status
// line redrawn in place (a terminal) or one line per stage (the backup, each table) when it ends.
class ConsoleView : public FormView {
  public:
    enum class Progress { Off, Lines, InPlace };

    ConsoleView(std::ostream& err_, Progress progress_, bool allowDuplicates_)
        : err(err_), progress(progress_), allowDuplicates(allowDuplicates_) {}

    // The form whose report names the current table and the backup.
    void watch(const MainForm& form_) { form = &form_; }
    // Every message and question shown, in order (UTF-8).
    const std::vector<std::string>& shown() const { return texts; }

    // A text of the program's own, shown like a message.
    void say(const std::u16string& text) { showMessage(text); }

    void showMessage(const std::u16string& text) override {
        endStages();
        clearLine();
        texts.push_back(toUtf8(text));
        err << texts.back() << '\n' << std::flush;
    }
    // Nobody answers at a console: the run goes on only when the command line said so.
    bool askYesNo(const std::u16string& text) override {
        clearLine();
        texts.push_back(toUtf8(text));
        err << texts.back() << '\n'
            << (allowDuplicates ? "--allow-duplicates: going on.\n"
                                : "Not integrated. Run again with --allow-duplicates to "
                                  "integrate them anyway.\n")
            << std::flush;
        return allowDuplicates;
    }
    void setStatusText(const std::u16string& text) override {
        // The user must know why nothing moves, whatever the progress setting.
        if (text == msg::kWaitingForKsv) {
            if (text != lastStatus) {
                clearLine();
                err << toUtf8(text) << '\n' << std::flush;
            }
            lastStatus = text;
            return;
        }
        lastStatus = text;
        if (progress != Progress::InPlace) {
            return;
        }
        if (text.empty()) {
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
        err << '\r' << toUtf8(text) << "\x1b[K" << std::flush;
        lineOpen = true;
    }
    // The bar itself is drawn only as lines: the status line says the same on a terminal.
    void setProgressMax(int32_t maximum) override {
        if (progress != Progress::Lines) {
            return;
        }
        const std::optional<TableId> table =
            form != nullptr ? form->lastReport().currentTable : std::nullopt;
        if (!table) {
            backupStarted = true;
            return;
        }
        endStages();
        openTable = table;
        tableRows = maximum;
        tablePosition = 0;
    }
    void setProgressPosition(int32_t position) override {
        if (progress != Progress::Lines || !openTable) {
            return;
        }
        // A table ends by going back to 0.
        if (position == 0) {
            err << tableName(*openTable) << ": " << grouped(tableRows) << " rows\n" << std::flush;
            openTable.reset();
        } else {
            tablePosition = position;
        }
    }
    std::u16string folderText() const override { return folder; }
    void setFolderText(const std::u16string& text) override { folder = text; }
    std::optional<std::u16string> selectFolder() override { return std::nullopt; }

  private:
    static std::string grouped(int64_t number) { return toUtf8(RunStatus::grouped(number)); }

    // The lines of stages that ended without a line of their own: the backup, whose file is
    // known once the copy is done, and a table that a stop or an error left.
    void endStages() {
        if (progress != Progress::Lines) {
            return;
        }
        if (backupStarted && form != nullptr && !form->lastReport().backupPath.empty()) {
            const RunReport& report = form->lastReport();
            err << "backup: " << toUtf8(report.backupPath) << " (" << grouped(report.backupBytes)
                << " bytes)\n";
            backupStarted = false;
        }
        if (openTable) {
            err << tableName(*openTable) << ": not finished (" << grouped(tablePosition) << " / "
                << grouped(tableRows) << " rows)\n";
            openTable.reset();
        }
        err << std::flush;
    }
    void clearLine() {
        if (lineOpen) {
            err << "\r\x1b[K" << std::flush;
            lineOpen = false;
        }
    }

    std::ostream& err;
    Progress progress;
    bool allowDuplicates;
    const MainForm* form = nullptr;
    std::vector<std::string> texts;
    bool backupStarted = false;
    std::optional<TableId> openTable;
    int32_t tableRows = 0;
    int32_t tablePosition = 0;
    bool lineOpen = false;
    std::chrono::steady_clock::time_point lastDraw{};
    std::u16string lastStatus;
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

constexpr char kUsageLine[] = "Usage: dtg-integrate-cli [OPTIONS] [FOLDER]\n";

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
    app.add_option("--settings", settings,
                   "settings file, section VORANDE, keys EXENAME and INSTALLPATH (default: "
                   "dtg-integrate.INI beside this program; none there means defaults)")
        ->type_name("FILE");
    bool dryRun = false;
    app.add_flag("--dry-run", dryRun,
                 "check everything a run would check and count the rows each table would carry; "
                 "no backup, nothing written");
    bool allowDuplicates = false;
    app.add_flag("--allow-duplicates", allowDuplicates,
                 "go on when KSV_DTG.DB already has works of QUILM_DTG.DB (else exit 5)");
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
    ConsoleView view(err, progress, allowDuplicates);
    FormEnvironment environment;
    environment.settingsPath = settings ? *settings : defaultSettingsPath(programPath);
    MainForm form(view, std::move(environment));
    view.watch(form);
    if (folder) {
        view.setFolderText(fromUtf8(*folder));
    } else {
        form.activated();
    }
    int status = kExitRefused;
    {
        const StopRequests stopRequests(form);
        form.startClicked(StartOptions{.dryRun = dryRun});
        status = form.lastReport().exitStatus();
    }

    const RunReport& report = form.lastReport();
    if (report.outcome == RunOutcome::WouldProceed) {
        view.say(msg::kDryRunDone);
    }
    if (json) {
        printSummaryJson(report, status, view.shown(), out);
        return status;
    }
    switch (report.outcome) {
        case RunOutcome::Completed:
        case RunOutcome::CompletedWithLosses:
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
