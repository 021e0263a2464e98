#include "cli/ConsoleRunner.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>

#include "model/Text.h"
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
    CLI::App app{"Appends every row of the DTG database (QUILM_DTG.DB) to the KSV database "
                 "(KSV_DTG.DB) of an installation folder.",
                 "dtg-integrate-cli"};
    std::optional<std::string> folder;
    app.add_option("FOLDER", folder,
                   "installation folder; its quilm_sqlite_db folder holds both databases");
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? kExitCompleted : kExitRefused;
    }
    (void)programPath;

    ConsoleView view(err);
    TfrmMain form(view, FormEnvironment{});
    if (folder) {
        view.setFolderText(fromUtf8(*folder));
    }
    form.btnSearchStartClick();
    return exitStatusFor(form.lastReport().outcome);
}

}  // namespace dtg
