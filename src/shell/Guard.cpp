// The running-program guard and the folder test of the form.
#include "model/Text.h"
#include "shell/FileSystem.h"
#include "shell/ProcessList.h"
#include "shell/TfrmMain.h"

namespace dtg {

bool TfrmMain::isAnalysisProgramStopped() const {
    // When the guard cannot tell, the run must not start: any failure counts as running.
    try {
        const std::u16string name = readSetting(u"VORANDE", u"EXENAME", u"");
        return !isProcessRunning(toUtf8(name));
    } catch (...) {
        return false;
    }
}

bool TfrmMain::folderExists(const std::u16string& path) const {
    try {
        return directoryExists(path);
    } catch (...) {
        return false;
    }
}

}  // namespace dtg
