#include "win/MainWindow.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

#include "db/Messages.h"
#include "model/Text.h"
#include "win/Fonts.h"
#include "win/Resources.h"

namespace dtg::win {

namespace {

constexpr wchar_t kWindowClass[] = L"dtg-integrate.frmMain";
constexpr wchar_t kPanelClass[] = L"dtg-integrate.Panel";

// Messages the window posts or sends to itself.
constexpr UINT kCallMessage = WM_APP + 1;      // lParam: const std::function<void()>*
constexpr UINT kProgressMessage = WM_APP + 2;  // the run set the bar and the status line
constexpr UINT_PTR kProgressTimer = 1;

HINSTANCE module() {
    return ::GetModuleHandleW(nullptr);
}

// The window's outer size for a client area of `client`, with the frame the window has now. The
// frame is measured rather than computed, so that it is right at every DPI the system draws it.
Size outerSize(HWND hwnd, Size client) {
    RECT outer;
    RECT inner;
    ::GetWindowRect(hwnd, &outer);
    ::GetClientRect(hwnd, &inner);
    return {client.width + (outer.right - outer.left) - inner.right,
            client.height + (outer.bottom - outer.top) - inner.bottom};
}

void place(HWND control, const Rect& r) {
    ::MoveWindow(control, r.left, r.top, r.width, r.height, TRUE);
}

std::u16string windowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return fromWide(text.c_str());
}

// A glyph from the program's PNG resources, `size` pixels square; the larger picture serves
// above 96 DPI. Null when the resource is missing or cannot be read.
UniqueIcon loadGlyph(int resource, int resource2x, int designedSize, int dpi) {
    const int size = scaled(designedSize, dpi);
    const int id = size > designedSize ? resource2x : resource;
    const HRSRC found = ::FindResourceW(module(), MAKEINTRESOURCEW(id), RT_RCDATA);
    if (found == nullptr) {
        return {};
    }
    const HGLOBAL loaded = ::LoadResource(module(), found);
    auto* bytes = static_cast<BYTE*>(::LockResource(loaded));
    if (bytes == nullptr) {
        return {};
    }
    return UniqueIcon(::CreateIconFromResourceEx(bytes, ::SizeofResource(module(), found), TRUE,
                                                 0x00030000, size, size, LR_DEFAULTCOLOR));
}

void closeTheme(HTHEME theme) {
    ::CloseThemeData(theme);
}
using UniqueTheme = UniqueHandle<HTHEME, &closeTheme>;

}  // namespace

MainWindow::MainWindow(FormEnvironment environment, std::unique_ptr<MessageBoxService> messages_,
                       std::unique_ptr<FolderDialogService> folders_,
                       std::unique_ptr<BackupDialogService> backups_)
    : messages(messages_ ? std::move(messages_) : std::make_unique<Win32MessageBoxes>()),
      folders(folders_ ? std::move(folders_) : std::make_unique<Win32FolderDialog>()),
      backups(backups_ ? std::move(backups_) : std::make_unique<Win32BackupDialog>()),
      windowThread(::GetCurrentThreadId()),
      panel4Brush(::CreateSolidBrush(kPanel4Colour)),
      panel5Brush(::CreateSolidBrush(kPanel5Colour)),
      core(*this, environment, RunThread::Worker) {
    if (!panel4Brush || !panel5Brush) {
        throw std::runtime_error(toUtf8(msg::kWindowNotMade));
    }
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    // Registering twice (a second window in one process) fails harmlessly.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::windowProc;
    windowClass.hInstance = module();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
    WNDCLASSEXW panelClass = windowClass;
    panelClass.lpfnWndProc = &MainWindow::panelProc;
    panelClass.hbrBackground = nullptr;  // the panel paints all of itself
    panelClass.lpszClassName = kPanelClass;
    ::RegisterClassExW(&panelClass);

    const HWND hwnd = ::CreateWindowExW(0, kWindowClass, wide(msg::kWindowCaption),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 100, 100, nullptr, nullptr, module(), this);
    if (hwnd == nullptr) {
        throw std::runtime_error(toUtf8(msg::kWindowNotMade));
    }
    window.reset(hwnd);
    try {
        applyDpi(dpiOfWindow(hwnd));
        createControls(hwnd);
    } catch (...) {
        destroyWindow();
        throw;
    }
    // Focus rectangles and access keys show once the keyboard is used, as in a dialog.
    ::SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    setFolderText(environment.defaultInstallFolder);
    placeCentred();
}

// The window and its controls go without calling back into this object, which may be only
// partly made or partly gone.
void MainWindow::destroyWindow() noexcept {
    for (const HWND hwnd : {window.get(), Panel4, Panel5, lblStatus}) {
        if (hwnd != nullptr) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        }
    }
    window.reset();
}

MainWindow::~MainWindow() {
    // The run must not outlive the window it reports to. A call it is waiting on in this thread
    // (sent by callOnWindowThread) is carried out here, so that it can reach its end.
    core.shutDown([] {
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    });
    destroyWindow();
}

// ---- the window and its controls

void MainWindow::createControls(HWND hwnd) {
    const auto make = [this](DWORD exStyle, const wchar_t* windowClass, const char16_t* text,
                             DWORD style, HWND parent, int id) {
        const HWND control = ::CreateWindowExW(
            exStyle, windowClass, wide(text), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module(), this);
        if (control == nullptr) {
            throw std::runtime_error(toUtf8(msg::kWindowNotMade));
        }
        return control;
    };
    Panel4 = make(0, kPanelClass, msg::kBanner, 0, hwnd, kPanel4);
    Panel5 = make(WS_EX_CONTROLPARENT, kPanelClass, u"", WS_CLIPCHILDREN, hwnd, kPanel5);
    // Creation order is the tab order: the folder button, Start, the edit.
    btnKsvInstallFile = make(0, WC_BUTTONW, msg::kFolderButton, WS_TABSTOP | BS_OWNERDRAW, Panel5,
                             kBtnKsvInstallFile);
    btnSearchStart =
        make(0, WC_BUTTONW, msg::kStartButton, WS_TABSTOP | BS_OWNERDRAW, Panel5, kBtnSearchStart);
    edtKsvInstallPath =
        make(WS_EX_CLIENTEDGE, WC_EDITW, u"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL | ES_LEFT,
             Panel5, kEdtKsvInstallPath);
    Label2 = make(0, WC_STATICW, msg::kFolderLabel, SS_RIGHT | SS_NOPREFIX, Panel5, kLabel2);
    ProgressBar1 = make(0, PROGRESS_CLASSW, u"", 0, hwnd, kProgressBar1);
    // One line under the bar: what the run is doing, as the core words it.
    lblStatus = make(0, kPanelClass, u"", 0, hwnd, kLblStatus);

    // A range of 0..0 would show nothing to come; the bar starts empty.
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);

    // A long folder shows whole when the pointer rests on the edit.
    folderTip =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, module(), nullptr);
    if (folderTip != nullptr) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Panel5;
        tool.uId = reinterpret_cast<UINT_PTR>(edtKsvInstallPath);
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(folderTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(folderTip, TTM_SETMAXTIPWIDTH, 0, 800);
    }

    giveFonts(false);
    // The focus goes to the folder button when the window is first activated; setting it now
    // would activate the hidden window.
}

// Fonts and glyphs for `dpi`; the controls that exist get them at once. The old fonts go only
// once no control uses them any more.
void MainWindow::applyDpi(int dpi) {
    currentDpi = dpi;
    Fonts fresh{makeFont({kVerdana, 11, false}, dpi), makeFont({kVerdana, 12, true}, dpi),
                makeFont({kGulim, 11, true}, dpi), makeFont({kGothic, 12, true}, dpi),
                makeFont({kGothic, 12, false}, dpi)};
    std::swap(fonts, fresh);
    folderGlyph = loadGlyph(DTG_GLYPH_FOLDER, DTG_GLYPH_FOLDER_2X, kFolderGlyphSize, dpi);
    startGlyph = loadGlyph(DTG_GLYPH_START, DTG_GLYPH_START_2X, kStartGlyphSize, dpi);
    if (Panel4 != nullptr) {
        giveFonts(true);
        ::InvalidateRect(window.get(), nullptr, TRUE);
    }
}

// The panels and the owner-drawn buttons draw with the window's fonts themselves; WM_SETFONT
// lets the buttons and the standard controls answer WM_GETFONT with them too.
void MainWindow::giveFonts(bool redraw) {
    for (const HWND control : {Label2, btnKsvInstallFile, btnSearchStart}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.caption.get()), redraw);
    }
    ::SendMessageW(edtKsvInstallPath, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.folder.get()),
                   redraw);
}

void MainWindow::placeCentred() {
    const Size outer = outerSize(window.get(), designedClientSize(currentDpi));
    const int width = outer.width;
    const int height = outer.height;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window.get(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    ::SetWindowPos(window.get(), nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    layoutControls();
}

void MainWindow::layoutControls() {
    if (Panel4 == nullptr) {
        return;
    }
    RECT client;
    ::GetClientRect(window.get(), &client);
    // Label2 sizes itself to its text, like a right-justified label with automatic size.
    SIZE text{};
    const std::u16string label = msg::kFolderLabel;
    if (const HDC dc = ::GetDC(Label2)) {
        const HGDIOBJ old = ::SelectObject(dc, fonts.caption.get());
        ::GetTextExtentPoint32W(dc, wide(label), static_cast<int>(label.size()), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(Label2, dc);
    }
    const FormLayout layout = layoutForm({client.right, client.bottom}, currentDpi, text.cx);
    place(Panel4, layout.panel4);
    place(Panel5, layout.panel5);
    place(ProgressBar1, layout.progressBar);
    place(lblStatus, layout.statusLine);
    place(Label2, layout.label2);
    place(edtKsvInstallPath, layout.edit);
    place(btnKsvInstallFile, layout.folderButton);
    place(btnSearchStart, layout.startButton);
}

void MainWindow::paintPanel(HWND panel, HDC dc) {
    RECT area;
    ::GetClientRect(panel, &area);
    const HBRUSH background = panel == Panel4   ? panel4Brush.get()
                              : panel == Panel5 ? panel5Brush.get()
                                                : ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(dc, &area, background);
    const std::u16string text = windowText(panel);
    if (text.empty()) {
        return;
    }
    const bool status = panel == lblStatus;
    const HGDIOBJ old = ::SelectObject(dc, status ? fonts.status.get() : fonts.caption.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, status ? ::GetSysColor(COLOR_WINDOWTEXT) : kCaptionColour);
    if (status) {
        area.left += scaled(kStatusIndent, currentDpi);
    }
    ::DrawTextW(dc, wide(text), -1, &area,
                (status ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX |
                    DT_END_ELLIPSIS);
    ::SelectObject(dc, old);
}

// A push button in the system's look, with its glyph and its caption side by side in the middle,
// the caption navy.
void MainWindow::drawButton(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;

    if (const UniqueTheme theme(::OpenThemeData(item.hwndItem, L"BUTTON")); theme) {
        const int state = disabled  ? PBS_DISABLED
                          : pressed ? PBS_PRESSED
                          : focused ? PBS_DEFAULTED
                                    : PBS_NORMAL;
        ::DrawThemeParentBackground(item.hwndItem, dc, &area);
        ::DrawThemeBackground(theme.get(), dc, BP_PUSHBUTTON, state, &area, nullptr);
    } else {
        ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawFrameControl(dc, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }

    const bool folder = item.hwndItem == btnKsvInstallFile;
    const HICON glyph = folder ? folderGlyph.get() : startGlyph.get();
    const int glyphSize = scaled(folder ? kFolderGlyphSize : kStartGlyphSize, currentDpi);
    const int spacing = scaled(kGlyphSpacing, currentDpi);
    const std::u16string text = windowText(item.hwndItem);
    const HGDIOBJ old = ::SelectObject(dc, fonts.caption.get());
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide(text), static_cast<int>(text.size()), &extent);
    const int shift = pressed ? 1 : 0;
    const int width = (glyph != nullptr ? glyphSize + spacing : 0) + extent.cx;
    int x = area.left + (area.right - area.left - width) / 2 + shift;
    if (glyph != nullptr) {
        const int y = area.top + (area.bottom - area.top - glyphSize) / 2 + shift;
        ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(glyph), 0, x, y, glyphSize,
                     glyphSize, DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
        x += glyphSize + spacing;
    }
    RECT caption{x, area.top + shift, area.right, area.bottom + shift};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, disabled ? ::GetSysColor(COLOR_GRAYTEXT) : kButtonTextColour);
    ::DrawTextW(dc, wide(text), -1, &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);

    if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = area;
        const int inset = scaled(4, currentDpi);
        ::InflateRect(&focus, -inset, -inset);
        ::DrawFocusRect(dc, &focus);
    }
}

LRESULT MainWindow::colourStatic(HWND control, HDC dc) {
    if (control == Label2) {
        ::SetTextColor(dc, kCaptionColour);
        ::SetBkColor(dc, kPanel5Colour);
        return reinterpret_cast<LRESULT>(panel5Brush.get());
    }
    // The read-only edit asks here too.
    ::SetTextColor(dc, kFolderTextColour);
    ::SetBkColor(dc, ::GetSysColor(COLOR_INFOBK));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_INFOBK));
}

LRESULT MainWindow::route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT (MainWindow::*handler)(HWND, UINT, WPARAM, LPARAM)) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    if (self == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Nothing may unwind through the system's dispatch; the handlers show their own failures.
    try {
        return (self->*handler)(hwnd, message, wParam, lParam);
    } catch (...) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return route(hwnd, message, wParam, lParam, &MainWindow::handleMessage);
}

LRESULT CALLBACK MainWindow::panelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return route(hwnd, message, wParam, lParam, &MainWindow::handlePanelMessage);
}

LRESULT MainWindow::handlePanelMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = ::BeginPaint(hwnd, &paint);
            paintPanel(hwnd, dc);
            ::EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            paintPanel(hwnd, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills all of it
        case WM_SETTEXT: {
            const LRESULT result = ::DefWindowProcW(hwnd, message, wParam, lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(hwnd == Panel4   ? fonts.caption.get()
                                             : hwnd == Panel5 ? fonts.panel5.get()
                                                              : fonts.status.get());
        case WM_SETFONT:
            return 0;  // the window chooses the panels' fonts
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            // Panel5's controls report to the window.
            return handleMessage(window.get(), message, wParam, lParam);
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT MainWindow::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                focusWhenInactive = ::IsChild(hwnd, focus) ? focus : nullptr;
                return 0;
            }
            // The control that had the keys has them again.
            if (focusWhenInactive != nullptr && ::IsWindowEnabled(focusWhenInactive)) {
                ::SetFocus(focusWhenInactive);
            } else {
                focusFirstControl();
            }
            onActivated();
            return 0;
        case WM_SETFOCUS:
            // The window itself takes no keys: its first control does.
            focusFirstControl();
            return 0;
        case WM_SIZE:
            layoutControls();
            return 0;
        case WM_GETMINMAXINFO: {
            // Smaller than designed, the folder button would cover the edit.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            const Size outer = outerSize(hwnd, designedClientSize(currentDpi));
            limits->ptMinTrackSize = {outer.width, outer.height};
            return 0;
        }
        case WM_DPICHANGED: {
            applyDpi(HIWORD(wParam));
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            layoutControls();
            return 0;
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(fonts.window.get());
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // An owner-drawn button reports the second click of a double click on its own.
            const bool clicked = code == BN_CLICKED || code == BN_DOUBLECLICKED;
            if (id == IDOK && lParam == 0) {
                // Enter presses the focused button.
                const HWND focus = ::GetFocus();
                if (focus == btnKsvInstallFile || focus == btnSearchStart) {
                    ::SendMessageW(focus, BM_CLICK, 0, 0);
                }
            } else if (clicked && id == kBtnKsvInstallFile) {
                onFolderButton();
            } else if (clicked && id == kBtnSearchStart) {
                onStartButton();
            }
            return 0;
        }
        case WM_DRAWITEM:
            drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CONTEXTMENU:
            // The controls pass it on to the window; the edit keeps its own menu.
            onContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, lParam == -1);
            return 0;
        case WM_CTLCOLORSTATIC:
            return colourStatic(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(panel5Brush.get());
        case WM_CLOSE:
            onClose();
            return 0;
        case WM_TIMER:
            if (wParam == kProgressTimer) {
                ::KillTimer(hwnd, kProgressTimer);
                progressTimerArmed = false;
                applyPendingProgress();
                return 0;
            }
            break;
        case kCallMessage:
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
        case kProgressMessage: {
            progressPosted = false;
            // An armed timer shows the latest values when it fires.
            if (progressTimerArmed) {
                return 0;
            }
            const ULONGLONG since = ::GetTickCount64() - lastProgressPaint;
            if (since >= kProgressRepaintMs) {
                applyPendingProgress();
            } else {
                progressTimerArmed = true;
                ::SetTimer(hwnd, kProgressTimer, static_cast<UINT>(kProgressRepaintMs - since),
                           nullptr);
            }
            return 0;
        }
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void MainWindow::focusFirstControl() {
    if (btnKsvInstallFile != nullptr) {
        ::SetFocus(::IsWindowEnabled(btnKsvInstallFile) ? btnKsvInstallFile : btnSearchStart);
    }
}

// ---- the handlers: each goes to the controller, which keeps the run's state

void MainWindow::onActivated() {
    runGuarded(*messages, window.get(), [this] { core.activated(); });
}

void MainWindow::onFolderButton() {
    runGuarded(*messages, window.get(), [this] { core.folderButtonClicked(); });
}

void MainWindow::onStartButton() {
    runGuarded(*messages, window.get(), [this] { core.startClicked(); });
}

void MainWindow::onContextMenu(POINT screen, bool fromKeyboard) {
    if (fromKeyboard) {
        screen = {0, 0};
        ::ClientToScreen(window.get(), &screen);
    }
    const UniqueMenu menu(::CreatePopupMenu());
    if (!menu) {
        return;
    }
    ::AppendMenuW(menu.get(), MF_STRING | (core.running() ? MF_GRAYED : MF_ENABLED), kMenuRestore,
                  wide(std::u16string(msg::kRestoreMenu)));
    const int chosen = static_cast<int>(
        ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                         screen.y, 0, window.get(), nullptr));
    if (chosen == kMenuRestore) {
        runGuarded(*messages, window.get(), [this] { core.restoreMenuChosen(); });
    }
}

// Idle: the window closes. During a run: only when the user agrees to stop it, and then once the
// run has rolled back and ended (the controller then calls closeWindow). While a handler of the
// window's own thread (the folder dialog) runs, not at all (the controller tells).
void MainWindow::onClose() {
    if (!core.closeRequested()) {
        return;
    }
    ::ShowWindow(window.get(), SW_HIDE);
    if (onClosed) {
        onClosed();
    }
}

// ---- FrontEnd. From the run's thread the boxes, the questions and the running state are sent to
// the window's thread and wait for it; the bar and the status line are posted, the latest winning.

void MainWindow::callOnWindowThread(const std::function<void()>& call) const {
    std::exception_ptr failure;
    const std::function<void()> guarded = [&call, &failure] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    ::SendMessageW(window.get(), kCallMessage, 0, reinterpret_cast<LPARAM>(&guarded));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void MainWindow::showMessage(const std::u16string& text) {
    if (!onWindowThread()) {
        callOnWindowThread([this, &text] { showMessage(text); });
        return;
    }
    messages->showMessage(window.get(), msg::kMessageTitle, text);
}

bool MainWindow::askStop(const std::u16string& text) {
    if (!onWindowThread()) {
        bool yes = false;
        callOnWindowThread([this, &text, &yes] { yes = askStop(text); });
        return yes;
    }
    return messages->askYesNo(window.get(), msg::kMessageTitle, text);
}

DuplicateAnswer MainWindow::askDuplicates(const std::u16string& text) {
    if (!onWindowThread()) {
        DuplicateAnswer answer = DuplicateAnswer::Cancel;
        callOnWindowThread([this, &text, &answer] { answer = askDuplicates(text); });
        return answer;
    }
    return messages->askDuplicates(window.get(), msg::kMessageTitle, text);
}

void MainWindow::showProgress(const ProgressLine& line) {
    {
        const std::lock_guard<std::mutex> lock(progressMutex);
        pendingProgress = line;
    }
    if (onWindowThread()) {
        applyPendingProgress();
    } else if (!progressPosted.exchange(true)) {
        ::PostMessageW(window.get(), kProgressMessage, 0, 0);
    }
}

void MainWindow::applyPendingProgress() {
    lastProgressPaint = ::GetTickCount64();
    ProgressLine line;
    {
        const std::lock_guard<std::mutex> lock(progressMutex);
        line = pendingProgress;
    }
    const auto maximum = static_cast<int32_t>(::SendMessageW(ProgressBar1, PBM_GETRANGE, FALSE, 0));
    // A maximum of 0 would leave an empty range; 0..1 at position 0 shows the bar empty.
    const int32_t wanted = std::max(line.barMaximum, 1);
    if (maximum != wanted) {
        ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, wanted);
    }
    const int32_t position = std::clamp(line.barPosition, 0, wanted);
    if (static_cast<int32_t>(::SendMessageW(ProgressBar1, PBM_GETPOS, 0, 0)) != position) {
        ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    }
    if (windowText(lblStatus) != line.text) {
        ::SetWindowTextW(lblStatus, wide(line.text));
    }
}

void MainWindow::runningChanged(bool running) {
    if (!onWindowThread()) {
        callOnWindowThread([this, running] { runningChanged(running); });
        return;
    }
    // The last word of the run on the bar and the status line shows now, not a tick later.
    if (progressTimerArmed) {
        ::KillTimer(window.get(), kProgressTimer);
        progressTimerArmed = false;
    }
    applyPendingProgress();
    ::SetWindowTextW(btnSearchStart, wide(running ? msg::kStopButton : msg::kStartButton));
    if (running) {
        focusBeforeRun = ::GetFocus();
        ::EnableWindow(btnKsvInstallFile, FALSE);
        return;
    }
    ::EnableWindow(btnKsvInstallFile, TRUE);
    // Disabling the folder button moved the focus away from it; it goes back.
    if (focusBeforeRun != nullptr && ::IsChild(window.get(), focusBeforeRun)) {
        ::SetFocus(focusBeforeRun);
    }
    focusBeforeRun = nullptr;
}

void MainWindow::closeWindow() {
    if (!onWindowThread()) {
        callOnWindowThread([this] { closeWindow(); });
        return;
    }
    onClose();
}

std::u16string MainWindow::folderText() const {
    return windowText(edtKsvInstallPath);
}

void MainWindow::setFolderText(const std::u16string& text) {
    ::SetWindowTextW(edtKsvInstallPath, wide(text));
    // Show a long path from its start, as the user reads it.
    ::SendMessageW(edtKsvInstallPath, EM_SETSEL, 0, 0);
    ::SendMessageW(edtKsvInstallPath, EM_SCROLLCARET, 0, 0);
    if (folderTip != nullptr) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = Panel5;
        tool.uId = reinterpret_cast<UINT_PTR>(edtKsvInstallPath);
        tool.lpszText = const_cast<wchar_t*>(wide(text));
        ::SendMessageW(folderTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::optional<std::u16string> MainWindow::selectFolder() {
    return folders->chooseFolder(window.get(), folderText());
}

std::optional<std::size_t> MainWindow::chooseBackup(const std::vector<BackupRow>& rows) {
    return backups->chooseBackup(window.get(), rows);
}

}  // namespace dtg::win
