// The picture of the window that the documentation shows, made without a display.
#pragma once

#include <QString>

namespace dtg {

class MainWindow;

// The sample text of the status line in the picture.
inline constexpr char16_t kScreenshotStatus[] = u"グループ (1/10)　1,234 / 5,000 行　経過 0:03";

// Shows `window` with a sample folder, some progress and a sample status line, renders it into the PNG `file` and
// hides it again. Answers false when the file cannot be written.
bool saveScreenshot(MainWindow& window, const QString& file);

}  // namespace dtg
