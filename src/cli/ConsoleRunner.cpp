#include "cli/ConsoleRunner.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/Summary.h"
#include "model/Text.h"
#include "shell/FileSystem.h"
#include "shell/Settings.h"
#include "shell/MainForm.h"

namespace dtg {

namespace {

// The window services on a terminal: messages go to the error stream, one per line. Progress,
// when asked for, names the table being integrated (or the backup); on a terminal one line is
// rewritten in place, elsewhere each batch gets one line when it ends.
class ConsoleView : public FormView {
  public:
    enum class Progress { Off, Lines, InPlace };

    ConsoleView(std::ostream& err_, Progress progress_) : err(err_), progress(progress_) {}

    // The form whose run state names the current table.
    void watch(const MainForm& form_) { form = &form_; }

    void showMessage(const std::u16string& text) override {
        endLine();
        endBackupLine();
        err << toUtf8(text) << '\n';
    }
    // Nobody answers at a console: the run goes on only when the command line said so.
    bool askYesNo(const std::u16string& text) override {
        endLine();
        err << toUtf8(text) << '\n';
        return allowDuplicates;
    }
    bool allowDuplicates = false;
    // Printed once, whatever the progress setting: the user must know why nothing moves.
    void setStatusText(const std::u16string& text) override {
        if (!text.empty() && text != lastStatus) {
            endLine();
            err << toUtf8(text) << '\n';
        }
        lastStatus = text;
    }
    void setProgressMax(int32_t maximum) override {
        if (progress == Progress::Off) {
            return;
        }
        endLine();
        endBackupLine();
        progressMax = maximum;
        label = stageName();
        if (progress == Progress::InPlace) {
            draw(0);
        }
    }
    void setProgressPosition(int32_t position) override {
        if (progress == Progress::InPlace) {
            // A terminal redrawn for every tenth row of a million would spend the run drawing:
            // at most ten redraws a second, and always the table's end.
            const auto now = std::chrono::steady_clock::now();
            if (position != 0 && now - lastDraw < std::chrono::milliseconds(100)) {
                return;
            }
            lastDraw = now;
            draw(position);
        } else if (progress == Progress::Lines && position == 0 && !label.empty() &&
                   label != "backup") {
            // A table ends by going back to 0. The copy's first chunk does too, so the backup's
            // line waits for what follows the copy.
            err << label << ": " << progressMax << " rows\n";
            label.clear();
        }
    }
    std::u16string folderText() const override { return folder; }
    void setFolderText(const std::u16string& text) override { folder = text; }
    std::optional<std::u16string> selectFolder() override { return std::nullopt; }

  private:
    std::string stageName() const {
        if (form != nullptr && form->lastReport().currentTable) {
            return tableName(*form->lastReport().currentTable);
        }
        return "backup";
    }
    void draw(int32_t position) {
        err << "\r" << label << " " << position << " / " << progressMax << "   " << std::flush;
        lineOpen = true;
    }
    void endBackupLine() {
        if (progress == Progress::Lines && label == "backup") {
            err << label << ": " << progressMax << " chunks\n";
            label.clear();
        }
    }
    void endLine() {
        if (lineOpen) {
            err << '\n';
            lineOpen = false;
        }
    }

    std::ostream& err;
    Progress progress;
    const MainForm* form = nullptr;
    int32_t progressMax = 0;
    std::string label;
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

}  // namespace

int runConsole(const std::vector<std::string>& args, const std::string& programPath,
               std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Appends every row of the DTG database (QUILM_DTG.DB) to the KSV database "
        "(KSV_DTG.DB) of an installation folder.",
        "dtg-integrate-cli"};
    std::optional<std::string> folder;
    app.add_option("FOLDER", folder,
                   "installation folder; its quilm_sqlite_db folder holds both databases "
                   "(default: INSTALLPATH of the settings file)");
    std::optional<std::string> settings;
    app.add_option("--settings", settings,
                   "settings file, section VORANDE, keys EXENAME and INSTALLPATH (default: "
                   "dtg-integrate.INI beside this program)")
        ->type_name("FILE");
    bool json = false;
    app.add_flag("--json", json, "print the summary as one JSON object");
    bool progress = false;
    app.add_flag("--progress", progress, "show the progress of the backup and of each batch");
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? kExitCompleted : kExitRefused;
    }

    ConsoleView view(err, !progress ? ConsoleView::Progress::Off
                          : &err == &std::cerr && ::isatty(STDERR_FILENO)
                              ? ConsoleView::Progress::InPlace
                              : ConsoleView::Progress::Lines);
    FormEnvironment environment;
    environment.settingsPath = settings ? *settings : defaultSettingsPath(programPath);
    MainForm form(view, std::move(environment));
    view.watch(form);
    if (folder) {
        view.setFolderText(fromUtf8(*folder));
    } else {
        form.activated();
    }
    form.startClicked();
    const RunReport& report = form.lastReport();
    const int status = exitStatusFor(report.outcome);
    if (json) {
        printSummaryJson(report, status, out);
    } else if (report.outcome == RunOutcome::Completed ||
               report.outcome == RunOutcome::CompletedWithLosses ||
               report.outcome == RunOutcome::Interrupted) {
        printSummary(report, out);
    }
    return status;
}

}  // namespace dtg
