#include "win/Dialogs.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <exception>
#include <iterator>

#include "db/Database.h"
#include "db/Messages.h"
#include "model/Text.h"
#include "win/Handles.h"

namespace dtg::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");

void Win32MessageBoxes::showMessage(HWND owner, const std::u16string& title,
                                    const std::u16string& text) {
    ::MessageBoxW(owner, wide(text), wide(title), MB_OK);
}

void Win32MessageBoxes::showError(HWND owner, const std::u16string& title,
                                  const std::u16string& text) {
    ::MessageBoxW(owner, wide(text), wide(title), MB_OK | MB_ICONERROR);
}

bool Win32MessageBoxes::askYesNo(HWND owner, const std::u16string& title,
                                 const std::u16string& text) {
    return ::MessageBoxW(owner, wide(text), wide(title), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

DuplicateAnswer Win32MessageBoxes::askDuplicates(HWND owner, const std::u16string& title,
                                                 const std::u16string& text) {
    const std::u16string onlyNew = msg::kAnswerOnlyNew;
    const std::u16string all = msg::kAnswerAll;
    const std::u16string cancel = msg::kAnswerCancel;
    const TASKDIALOG_BUTTON buttons[] = {
        {kOnlyNewButton, wide(onlyNew)},
        {kAllButton, wide(all)},
        {IDCANCEL, wide(cancel)},
    };
    TASKDIALOGCONFIG config = {};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Escape and the close box answer IDCANCEL, as キャンセル does.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = wide(title);
    config.pszContent = wide(text);
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = kOnlyNewButton;
    int pressed = IDCANCEL;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
        return DuplicateAnswer::Cancel;
    }
    if (pressed == kOnlyNewButton) {
        return DuplicateAnswer::OnlyNew;
    }
    return pressed == kAllButton ? DuplicateAnswer::All : DuplicateAnswer::Cancel;
}

std::optional<std::u16string> Win32FolderDialog::chooseFolder(HWND owner,
                                                              const std::u16string& startFolder) {
    ComApartment com;
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put())))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);

    if (!startFolder.empty()) {
        const DWORD attributes = ::GetFileAttributesW(wide(startFolder));
        ComPtr<IShellItem> folder;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            SUCCEEDED(::SHCreateItemFromParsingName(wide(startFolder), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(folder.put())))) {
            dialog->SetFolder(folder.get());
        }
    }
    // A cancel and a failure both end here: the folder text is then emptied by the form.
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt;
    }
    ComPtr<IShellItem> chosen;
    CoTaskMem<wchar_t> path;
    if (FAILED(dialog->GetResult(chosen.put())) ||
        FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.put()))) {
        return std::nullopt;
    }
    return fromWide(path.get());
}

std::u16string dialogTextOfCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception&) {
            return fromUtf8(currentExceptionText());
        }
    } catch (...) {
        return std::u16string();
    }
}

void runGuarded(MessageBoxService& messages, HWND owner, const std::function<void()>& handler) {
    // An exception must not unwind through the system's message dispatch; the window stays
    // usable after a handler failed.
    try {
        handler();
    } catch (...) {
        messages.showError(owner, msg::kMessageTitle, dialogTextOfCurrentException());
    }
}

}  // namespace dtg::win
