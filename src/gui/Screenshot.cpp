#include "gui/Screenshot.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPixmap>

#include "db/Messages.h"
#include "gui/Dialogs.h"
#include "gui/MainWindow.h"

namespace dtg {

bool saveScreenshot(MainWindow& window, const QString& file) {
    window.show();
    // The first show activates the window; let that pass before the sample text goes in.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    window.setFolderText(kDefaultInstallFolder);
    // As during a run: Start reads 中止, the bar and the status line at the location log.
    window.runningChanged(true);
    window.showProgress(ProgressLine{msg::kSampleStatus, 1000000, 416660});
    const bool saved = window.grab().save(file, "PNG");
    window.runningChanged(false);
    window.hide();
    return saved;
}

bool saveRestoreScreenshot(MainWindow& window, const QString& file) {
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const std::unique_ptr<QDialog> dialog =
        makeBackupDialog(&window, sampleBackupRows(kDefaultInstallFolder));
    dialog->show();
    QCoreApplication::processEvents();
    const bool saved = dialog->grab().save(file, "PNG");
    dialog->close();
    window.hide();
    return saved;
}

}  // namespace dtg
