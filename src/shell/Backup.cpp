// The backup copy of the KSV database.
#include "shell/TfrmMain.h"

namespace dtg {

bool TfrmMain::backupKsvDatabase(const std::u16string&, const std::u16string&) {
    return true;
}

}  // namespace dtg
