// The window program: the settings file beside the executable, the one window, the event loop.
// Qt's own texts follow the system locale, Japanese by default.
// `--screenshot FILE` renders the window into a PNG instead and ends (used for the docs);
// `--screenshot-restore FILE` the list of backups of the window's menu.
#include <QApplication>
#include <QDir>
#include <QStringList>

#include "db/Messages.h"
#include "gui/Dialogs.h"
#include "gui/MainWindow.h"
#include "gui/Screenshot.h"
#include "gui/Translations.h"
#include "shell/Settings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The folder dialog's own texts in Japanese (or the system's language, when Qt has it).
    dtg::installQtTranslation(app);
    try {
        dtg::FormEnvironment environment;
        environment.settingsPath = dtg::settingsPathForProgram(
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString());
        dtg::MainWindow window(std::move(environment));
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() == 3 && arguments[1] == QStringLiteral("--screenshot")) {
            return dtg::saveScreenshot(window, arguments[2]) ? 0 : 1;
        }
        if (arguments.size() == 3 && arguments[1] == QStringLiteral("--screenshot-restore")) {
            return dtg::saveRestoreScreenshot(window, arguments[2]) ? 0 : 1;
        }
        window.show();
        return QApplication::exec();
    } catch (...) {
        dtg::QtMessageBoxService().showError(nullptr,
                                             QString::fromStdU16String(dtg::msg::kMessageTitle),
                                             dtg::dialogTextOfCurrentException());
        return 1;
    }
}
