#include "cli/ConsoleRunner.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "model/Text.h"
#include "shell/Settings.h"
#include "shell/TfrmMain.h"

namespace dtg {

namespace {

// The window services on a terminal: messages go to the error stream, one per line.
class ConsoleView : public FormView {
  public:
    explicit ConsoleView(std::ostream& err_) : err(err_) {}

    void showMessage(const std::u16string& text) override { err << toUtf8(text) << '\n'; }
    void setProgressMax(int32_t) override {}
    void setProgressPosition(int32_t) override {}
    std::u16string folderText() const override { return folder; }
    void setFolderText(const std::u16string& text) override { folder = text; }
    std::optional<std::u16string> selectFolder() override { return std::nullopt; }

  private:
    std::ostream& err;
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

int exitStatusFor(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Completed:
            return kExitCompleted;
        case RunOutcome::CompletedWithLosses:
            return kExitCompletedWithLosses;
        case RunOutcome::OpenFailed:
            return kExitOpenFailed;
        case RunOutcome::Interrupted:
            return kExitInterrupted;
        case RunOutcome::NotRun:
        case RunOutcome::Refused:
        case RunOutcome::BackupFailed:
            break;
    }
    return kExitRefused;
}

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
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? kExitCompleted : kExitRefused;
    }

    ConsoleView view(err);
    FormEnvironment environment;
    environment.settingsPath = settings ? *settings : defaultSettingsPath(programPath);
    TfrmMain form(view, std::move(environment));
    if (folder) {
        view.setFolderText(fromUtf8(*folder));
    } else {
        form.FormActivate();
    }
    form.btnSearchStartClick();
    return exitStatusFor(form.lastReport().outcome);
}

}  // namespace dtg
