#include "gui/Screenshot.h"

#include <QCoreApplication>
#include <QPixmap>

#include "gui/MainWindow.h"

namespace dtg {

bool saveScreenshot(MainWindow& window, const QString& file) {
    window.show();
    // The first show activates the window; let that pass before the sample text goes in.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    window.setFolderText(kDefaultInstallFolder);
    window.setProgressMax(100);
    window.setProgressPosition(35);
    window.setStatusText(kScreenshotStatus);
    const bool saved = window.grab().save(file, "PNG");
    window.hide();
    return saved;
}

}  // namespace dtg
