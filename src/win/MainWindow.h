// MainWindow: the tool's one window, frmMain, as a native Win32 window. It draws the form's
// controls and renders what the run controller (RunController, which owns every run's state and
// runs it on a worker thread) hands it: messages go to the message box, the progress to
// ProgressBar1, the status line under it, the folder text to edtKsvInstallPath, the folder choice
// to dlgSelectFolder.
//
// The window's activation (WM_ACTIVATE), the folder button, Start, the window's menu (going back
// to a backup; WM_CONTEXTMENU) and closing the window are passed to the controller. Every FrontEnd
// call from the run's thread is handed to the window's thread: messages, questions and the running
// state wait there for it; the bar and the status line are posted, and redrawn at most about 30
// times a second.
//
// The window and its controls belong to the thread that made the object; every member function
// but the FrontEnd ones must be called there. Owns its window (and with it the controls), fonts,
// brushes and glyphs; destroying the object during a run stops the run and waits for it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/FrontEnd.h"
#include "shell/RunController.h"
#include "win/Dialogs.h"
#include "win/Handles.h"
#include "win/Layout.h"

namespace dtg::win {

// The controls' identifiers (GetDlgItem on their parent: the window or Panel5).
enum ControlId : int {
    kPanel4 = 101,
    kPanel5,
    kLabel2,
    kEdtKsvInstallPath,
    kBtnKsvInstallFile,
    kBtnSearchStart,
    kProgressBar1,
    kLblStatus,
};

// The command of the window's menu: "バックアップから戻す…".
inline constexpr int kMenuRestore = 401;

// The designed colours (RGB).
inline constexpr COLORREF kPanel4Colour = RGB(0x00, 0x27, 0x4F);
inline constexpr COLORREF kPanel5Colour = RGB(0x00, 0x80, 0xC0);
inline constexpr COLORREF kCaptionColour = RGB(0xFF, 0xFF, 0xFF);
inline constexpr COLORREF kButtonTextColour = RGB(0x00, 0x00, 0x80);
inline constexpr COLORREF kFolderTextColour = RGB(0x80, 0x80, 0x80);

// The bar is redrawn at most once in this many milliseconds while a run posts its progress.
inline constexpr unsigned kProgressRepaintMs = 33;

class MainWindow : public FrontEnd {
  public:
    // Null services mean MessageBoxW, the system's folder dialog and Win32BackupDialog. The
    // window is made hidden,
    // sized for the DPI of its monitor and centred on that monitor's work area. Throws
    // std::runtime_error (its text msg::kWindowNotMade, in UTF-8) when the window cannot be made.
    explicit MainWindow(FormEnvironment environment,
                        std::unique_ptr<MessageBoxService> messages = nullptr,
                        std::unique_ptr<FolderDialogService> folders = nullptr,
                        std::unique_ptr<BackupDialogService> backups = nullptr);
    // A run still going is asked to stop and waited for; what it still wants to show is dropped.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window.get(); }
    RunController& controller() { return core; }
    // True from the Start click until the run has ended and the window is idle again.
    bool isRunning() const { return core.running(); }
    // The DPI the layout is made for.
    int dpi() const { return currentDpi; }

    // Runs when the user has closed the window (it is then hidden); the program ends its message
    // loop here.
    std::function<void()> onClosed;

    // FrontEnd: callable from any thread; each call is carried out on the window's thread.
    void showMessage(const std::u16string& text) override;
    bool askStop(const std::u16string& text) override;
    DuplicateAnswer askDuplicates(const std::u16string& text) override;
    void showProgress(const ProgressLine& line) override;
    void runningChanged(bool running) override;
    void closeWindow() override;
    std::u16string folderText() const override;
    void setFolderText(const std::u16string& text) override;
    std::optional<std::u16string> selectFolder() override;
    std::optional<std::size_t> chooseBackup(const std::vector<BackupRow>& rows) override;

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Hands a message of the window or a panel to `handler` of the MainWindow kept in its user
    // data from WM_NCCREATE to WM_NCDESTROY; the default procedure before and after that.
    static LRESULT route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT (MainWindow::*handler)(HWND, UINT, WPARAM, LPARAM));
    LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handlePanelMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void createControls(HWND hwnd);
    void destroyWindow() noexcept;
    void applyDpi(int dpi);
    // Hands the fonts to the controls that draw their own text.
    void giveFonts(bool redraw);
    void layoutControls();
    void paintPanel(HWND panel, HDC dc);
    void drawButton(const DRAWITEMSTRUCT& item);
    LRESULT colourStatic(HWND control, HDC dc);
    void placeCentred();
    void focusFirstControl();

    void onActivated();
    void onFolderButton();
    void onStartButton();
    // The window's menu at `screen` (or under the window's top left corner for the keyboard's
    // menu key): "バックアップから戻す…", disabled during a run.
    void onContextMenu(POINT screen, bool fromKeyboard);
    void onClose();

    bool onWindowThread() const { return ::GetCurrentThreadId() == windowThread; }
    // Runs `call` on the window's thread and waits for it; an exception it throws is thrown here.
    void callOnWindowThread(const std::function<void()>& call) const;
    // The bar and the status line as the run last set them.
    void applyPendingProgress();

    std::unique_ptr<MessageBoxService> messages;
    std::unique_ptr<FolderDialogService> folders;
    std::unique_ptr<BackupDialogService> backups;
    const DWORD windowThread;
    int currentDpi = kDesignDpi;

    UniqueBrush panel4Brush;
    UniqueBrush panel5Brush;
    struct Fonts {
        UniqueFont window;
        UniqueFont caption;  // Panel4, Label2 and the buttons
        UniqueFont panel5;
        UniqueFont folder;  // edtKsvInstallPath
        UniqueFont status;
    };
    Fonts fonts;
    UniqueIcon folderGlyph;
    UniqueIcon startGlyph;

    // The window; the controls below are its children (and the tooltip its owned popup) and go
    // with it.
    UniqueWindow window;
    HWND Panel4 = nullptr;
    HWND Panel5 = nullptr;
    HWND Label2 = nullptr;
    HWND edtKsvInstallPath = nullptr;
    HWND btnKsvInstallFile = nullptr;
    HWND btnSearchStart = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND lblStatus = nullptr;
    HWND folderTip = nullptr;

    HWND focusBeforeRun = nullptr;
    HWND focusWhenInactive = nullptr;  // the control that had the keys when the window lost them

    // What the run last asked the bar and the status line to show, not yet on the window.
    std::mutex progressMutex;
    ProgressLine pendingProgress;
    std::atomic<bool> progressPosted{false};
    bool progressTimerArmed = false;
    ULONGLONG lastProgressPaint = 0;

    // Last member: built after everything the view needs exists, destroyed (closing any
    // connection) first.
    RunController core;
};

}  // namespace dtg::win
