// The picture of the window that the documentation shows, made without a display.
#pragma once

#include <QString>

namespace dtg {

class MainWindow;

// Shows `window` as during a run (a sample folder, the bar and the status line at the location
// log, Start reading 中止), renders it into the PNG `file` and hides it again. Answers false when
// the file cannot be written.
bool saveScreenshot(MainWindow& window, const QString& file);

// Shows the list of backups over `window` as the menu "バックアップから戻す…" opens it, with sample
// rows, renders it into the PNG `file` and closes it again. Answers false when the file cannot
// be written.
bool saveRestoreScreenshot(MainWindow& window, const QString& file);

}  // namespace dtg
