#include "gui/Screenshot.h"

#include <QCoreApplication>
#include <QPixmap>

#include "gui/MainWindow.h"
#include "db/Messages.h"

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

}  // namespace dtg
