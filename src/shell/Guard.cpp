// Settings file and running-program guard.
#include "shell/FileSystem.h"
#include "shell/TfrmMain.h"

namespace dtg {

std::u16string TfrmMain::readSetting(const std::u16string&, const std::u16string&,
                                     const std::u16string& defaultValue) const {
    return defaultValue;
}

bool TfrmMain::isAnalysisProgramStopped() const {
    return true;
}

bool TfrmMain::folderExists(const std::u16string& path) const {
    return directoryExists(path);
}

}  // namespace dtg
