#include "shell/Guard.h"

#include "model/Text.h"
#include "shell/ProcessList.h"
#include "shell/Settings.h"

namespace dtg {

bool isAnalysisProgramStopped(const std::string& settingsPath) noexcept {
    try {
        const std::u16string name = readIniValue(settingsPath, u"VORANDE", u"EXENAME", u"");
        return !isProcessRunning(toUtf8(name));
    } catch (...) {
        return false;
    }
}

}  // namespace dtg
