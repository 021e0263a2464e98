// The main form's two handlers: the folder text at every activation, and the folder button.
#include "model/Text.h"
#include "shell/TfrmMain.h"

namespace dtg {

void TfrmMain::FormActivate() {
    std::u16string value = readSetting(u"VORANDE", u"INSTALLPATH", u"");
    if (value.empty()) {
        value = env.defaultInstallFolder;
    }
    value = trimControl(value);
    view.setFolderText(folderExists(value) ? value : std::u16string());
}

void TfrmMain::btnKsvInstallFileClick() {
    const std::optional<std::u16string> folder = view.selectFolder();
    view.setFolderText(folder ? *folder : std::u16string());
}

}  // namespace dtg
