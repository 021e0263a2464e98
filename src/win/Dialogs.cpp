#include "win/Dialogs.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <exception>
#include <iterator>
#include <memory>

#include "db/Database.h"
#include "db/Messages.h"
#include "model/Text.h"
#include "win/Fonts.h"
#include "win/Handles.h"
#include "win/Layout.h"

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

// ---- the list of backups

namespace {

constexpr int kIntroText = 302;
// The dialog's face: the system's own for dialogs on a Japanese Windows.
constexpr std::wstring_view kDialogFace = L"MS UI Gothic";

// The dialog's client area and its parts, in designed pixels.
constexpr int kDialogWidth = 640;
constexpr int kDialogHeight = 240;
constexpr int kMargin = 12;
constexpr int kIntroHeight = 48;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 28;
constexpr int kTimeColumn = 150;
constexpr int kSizeColumn = 70;

}  // namespace

// What the dialog keeps while it is open: its rows and the font of its controls. Its maker owns
// it, and keeps it until the dialog is gone.
struct BackupDialogState {
    std::vector<BackupRow> rows;
    UniqueFont font;
};

namespace {

// A template of a dialog without controls: the procedure makes and places them itself, in
// pixels for the DPI of the owner's monitor.
struct EmptyDialogTemplate {
    DLGTEMPLATE header;
    WORD menu = 0;
    WORD windowClass = 0;
    WORD title = 0;
};

EmptyDialogTemplate emptyDialogTemplate(bool modal) {
    EmptyDialogTemplate dialog{};
    dialog.header.style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | (modal ? 0 : WS_VISIBLE);
    dialog.header.cx = 100;
    dialog.header.cy = 50;
    return dialog;
}

HWND makeControl(HWND dialog, const wchar_t* windowClass, const std::u16string& text, DWORD style,
                 DWORD exStyle, int id, const Rect& place, HFONT font) {
    const HWND control = ::CreateWindowExW(
        exStyle, windowClass, wide(text), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
        place.width, place.height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void addColumn(HWND list, int index, const char16_t* title, int width, int format) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = format;
    column.cx = width;
    std::u16string text = title;
    column.pszText = const_cast<wchar_t*>(wide(text));
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&column));
}

void setCell(HWND list, int row, int column, const std::u16string& text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(wide(text));
    ::SendMessageW(list, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

int selectedRow(HWND dialog) {
    const HWND list = ::GetDlgItem(dialog, Win32BackupDialog::kBackupList);
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void buildBackupDialog(HWND dialog, BackupDialogState& state) {
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    const int dpi = dpiOfWindow(owner != nullptr ? owner : dialog);
    const auto px = [dpi](int value) { return scaled(value, dpi); };
    state.font = makeFont({kDialogFace, 12, false}, dpi);
    ::SetWindowTextW(dialog, wide(std::u16string(msg::kRestoreTitle)));

    RECT frame{0, 0, px(kDialogWidth), px(kDialogHeight)};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the owner, as DS_CENTER would for a dialog of this size.
    RECT over{};
    ::GetWindowRect(owner != nullptr ? owner : ::GetDesktopWindow(), &over);
    ::SetWindowPos(dialog, nullptr, over.left + (over.right - over.left - width) / 2,
                   over.top + (over.bottom - over.top - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);

    const HFONT font = state.font.get();
    const int inner = px(kDialogWidth) - 2 * px(kMargin);
    makeControl(dialog, WC_STATICW, msg::kRestoreListIntro, SS_LEFT | SS_NOPREFIX, 0, kIntroText,
                {px(kMargin), px(kMargin), inner, px(kIntroHeight)}, font);
    const int listTop = px(kMargin) * 2 + px(kIntroHeight);
    const int buttonTop = px(kDialogHeight) - px(kMargin) - px(kButtonHeight);
    const HWND list =
        makeControl(dialog, WC_LISTVIEWW, u"",
                    WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                    WS_EX_CLIENTEDGE, Win32BackupDialog::kBackupList,
                    {px(kMargin), listTop, inner, buttonTop - px(kMargin) - listTop}, font);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    const int sizeWidth = px(kSizeColumn);
    const int timeWidth = px(kTimeColumn);
    addColumn(list, 0, msg::kRestoreColumnTime, timeWidth, LVCFMT_LEFT);
    addColumn(list, 1, msg::kRestoreColumnSize, sizeWidth, LVCFMT_RIGHT);
    addColumn(list, 2, msg::kRestoreColumnWritten,
              inner - timeWidth - sizeWidth - ::GetSystemMetrics(SM_CXVSCROLL) - px(4),
              LVCFMT_LEFT);
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const int row = static_cast<int>(i);
        setCell(list, row, 0, state.rows[i].time);
        setCell(list, row, 1, state.rows[i].size);
        setCell(list, row, 2, state.rows[i].written);
    }
    if (!state.rows.empty()) {
        LVITEMW first{};
        first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        first.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
    }

    const int cancelLeft = px(kDialogWidth) - px(kMargin) - px(kButtonWidth);
    const int restoreLeft = cancelLeft - px(8) - px(kButtonWidth);
    const HWND restore =
        makeControl(dialog, WC_BUTTONW, msg::kRestoreButton, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK,
                    {restoreLeft, buttonTop, px(kButtonWidth), px(kButtonHeight)}, font);
    makeControl(dialog, WC_BUTTONW, msg::kCancelButton, WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL,
                {cancelLeft, buttonTop, px(kButtonWidth), px(kButtonHeight)}, font);
    ::EnableWindow(restore, state.rows.empty() ? FALSE : TRUE);
    ::SetFocus(list);
}

INT_PTR CALLBACK backupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            try {
                buildBackupDialog(dialog, *reinterpret_cast<BackupDialogState*>(lParam));
            } catch (...) {
                // Nothing may unwind through the system's dispatch; the dialog shows what it has.
            }
            return FALSE;  // the focus is set: on the list
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                const int row = selectedRow(dialog);
                if (row >= 0) {
                    ::EndDialog(dialog, row + 1);
                }
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom != static_cast<UINT_PTR>(Win32BackupDialog::kBackupList)) {
                return FALSE;
            }
            if (header->code == NM_DBLCLK &&
                reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem >= 0) {
                ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else if (header->code == LVN_ITEMCHANGED) {
                ::EnableWindow(::GetDlgItem(dialog, IDOK), selectedRow(dialog) >= 0);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

std::optional<std::size_t> Win32BackupDialog::chooseBackup(HWND owner,
                                                           const std::vector<BackupRow>& rows) {
    const EmptyDialogTemplate dialog = emptyDialogTemplate(true);
    BackupDialogState state{rows, {}};
    const INT_PTR answer =
        ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &dialog.header, owner,
                                  backupDialogProc, reinterpret_cast<LPARAM>(&state));
    if (answer <= 0 || static_cast<std::size_t>(answer) > rows.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(answer - 1);
}

ShownBackupDialog::ShownBackupDialog(HWND owner, const std::vector<BackupRow>& rows)
    : state(std::make_unique<BackupDialogState>(BackupDialogState{rows, {}})) {
    const EmptyDialogTemplate dialog = emptyDialogTemplate(false);
    window.reset(::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), &dialog.header, owner,
                                              backupDialogProc,
                                              reinterpret_cast<LPARAM>(state.get())));
}

ShownBackupDialog::~ShownBackupDialog() = default;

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
