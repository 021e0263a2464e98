#include "win/Program.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "db/Messages.h"
#include "shell/BackupList.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"
#include "win/Dialogs.h"
#include "win/Handles.h"
#include "win/MainWindow.h"

namespace dtg::win {

namespace {

// The sample state of the documentation's picture, and where the window's client area is on the
// screen (the picture leaves out the frame, which the system draws).
bool showSample(MainWindow& window, const std::wstring& rectFile) {
    window.setFolderText(kDefaultInstallFolder);
    // As during a run: Start reads 中止, the bar and the status line at the location log.
    window.runningChanged(true);
    window.showProgress(ProgressLine{msg::kSampleStatus, 1000000, 416660});
    ::UpdateWindow(window.handle());
    RECT client;
    ::GetClientRect(window.handle(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(window.handle(), &origin);
    std::ofstream out(std::filesystem::path(rectFile), std::ios::trunc);
    out << client.right << 'x' << client.bottom << '+' << origin.x << '+' << origin.y << '\n';
    return static_cast<bool>(out);
}

// The list of backups of the window's menu, with sample rows, at the top left corner of the
// screen, and where it is (frame and caption included) for the documentation's picture.
bool showSampleRestore(MainWindow& window, std::optional<ShownBackupDialog>& dialog,
                       const std::wstring& rectFile) {
    dialog.emplace(window.handle(), sampleBackupRows(kDefaultInstallFolder));
    if (dialog->handle() == nullptr) {
        return false;
    }
    ::SetWindowPos(dialog->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    ::ShowWindow(dialog->handle(), SW_SHOW);
    ::UpdateWindow(dialog->handle());
    RECT frame;
    ::GetWindowRect(dialog->handle(), &frame);
    std::ofstream out(std::filesystem::path(rectFile), std::ios::trunc);
    out << frame.right - frame.left << 'x' << frame.bottom - frame.top << '+' << frame.left << '+'
        << frame.top << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int runWindowProgram(const std::vector<std::wstring>& arguments, int showCommand) noexcept {
    ComApartment com;
    try {
        FormEnvironment environment;
        environment.settingsPath = settingsPathForProgram(runningProgramPath());
        MainWindow window(std::move(environment));
        window.onClosed = [] { ::PostQuitMessage(0); };
        std::optional<ShownBackupDialog> sampleDialog;
        if (arguments.size() == 2 && arguments[0] == L"--screenshot-restore") {
            if (!showSampleRestore(window, sampleDialog, arguments[1])) {
                return 1;
            }
        } else {
            ::ShowWindow(window.handle(), showCommand);
            ::UpdateWindow(window.handle());
        }
        if (arguments.size() == 2 && arguments[0] == L"--screenshot" &&
            !showSample(window, arguments[1])) {
            return 1;
        }
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab, the arrow keys and Space move between and press the controls.
            if (!::IsDialogMessageW(window.handle(), &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        return static_cast<int>(message.wParam);
    } catch (...) {
        Win32MessageBoxes().showError(nullptr, msg::kMessageTitle, dialogTextOfCurrentException());
        return 1;
    }
}

}  // namespace dtg::win
