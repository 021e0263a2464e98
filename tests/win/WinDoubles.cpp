/*
 * Builds the test window over recording and queued doubles of its message boxes, folder dialog and
 * backup dialog, and supplies the helpers that read controls, click them, activate the window and
 * pump the calling thread's messages. The window owns the doubles, and the fixture keeps plain
 * pointers to them so a test can queue answers before it acts and read records afterwards.
 * pumpUntil and waitForRun drain messages in short waits until a condition holds. The pixel
 * helpers copy a control's client area from the screen into a 32-bit bitmap and read colours from
 * it.
 */
#include "WinDoubles.h"

#include <chrono>
#include <fstream>

#include "win/Handles.h"

namespace dtg::win::test {

WindowFixture::WindowFixture(Options options) {
    FormEnvironment environment;
    environment.settingsPath = utf8(settingsFile.u16string());
    environment.defaultInstallFolder = defaultFolder.u16string();
    auto boxesOwned = std::make_unique<RecordingMessageBoxes>();
    auto dialogOwned = std::make_unique<QueuedFolderDialog>();
    auto backupsOwned = std::make_unique<QueuedBackupDialog>();
    // The plain pointers are taken before the owners are moved into the window; after the move the
    // unique_ptrs are empty, and the doubles live as long as `window` does.
    boxes = boxesOwned.get();
    // With realFolderDialog the folder double is never handed over and is destroyed when this
    // constructor returns, so `dialog` is set to null rather than to it.
    dialog = options.realFolderDialog ? nullptr : dialogOwned.get();
    backups = backupsOwned.get();
    window = std::make_unique<MainWindow>(
        std::move(environment), std::move(boxesOwned),
        options.realFolderDialog ? nullptr : std::move(dialogOwned), std::move(backupsOwned));
    if (options.shown) {
        show();
    }
}

void WindowFixture::writeSettings(const std::u16string& text) const {
    // trunc replaces whatever an earlier call or test step wrote.
    std::ofstream out(settingsFile, std::ios::binary | std::ios::trunc);
    out << "\xFF\xFE";
    // Each UTF-16 unit is written low byte first after the FF FE mark, whatever the host's byte
    // order; u'A' (0x0041) gives the bytes 41 00.
    for (const char16_t unit : text) {
        out.put(static_cast<char>(unit & 0xFF));
        out.put(static_cast<char>(unit >> 8));
    }
}

void WindowFixture::show() const {
    ::ShowWindow(hwnd(), SW_SHOWNORMAL);
    ::UpdateWindow(hwnd());
    // Handles the paint and activation messages queued by showing, so text and pixels read next
    // are the drawn ones.
    processEvents();
}

HWND control(const MainWindow& window, int id) {
    const HWND direct = ::GetDlgItem(window.handle(), id);
    // GetDlgItem finds only direct children, so an identifier not found on the window is looked up
    // among Panel5's children.
    return direct != nullptr ? direct : ::GetDlgItem(::GetDlgItem(window.handle(), kPanel5), id);
}

std::u16string textOf(HWND hwnd) {
    // One unit more than the length for the terminating null; a length of 5 gives a buffer of 6,
    // and the resize below trims it to the 5 units actually copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return fromWide(text.c_str());
}

Rect placeOf(HWND hwnd) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Size clientSize(HWND hwnd) {
    RECT r;
    ::GetClientRect(hwnd, &r);
    // A client rectangle always starts at 0,0, so its right and bottom are its width and height.
    return {r.right, r.bottom};
}

Size outerSizeFor(HWND hwnd, Size client) {
    // AdjustWindowRectEx grows the rectangle by the frame and caption that the window's current
    // styles give; FALSE because the window has no menu.
    RECT r{0, 0, client.width, client.height};
    ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

void click(HWND button) {
    ::SendMessageW(button, BM_CLICK, 0, 0);
}

void activate(const MainWindow& window) {
    ::SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
}

void processEvents() {
    MSG message;
    // PM_REMOVE drains the queue without blocking and stops as soon as it is empty.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<void()>& each) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done is checked before the deadline, so a condition already true returns true even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        processEvents();
        if (each) {
            each();
        }
    }
    return true;
}

bool waitForRun(const MainWindow& window, const std::function<void()>& each) {
    // 60000 ms is the minute the header promises.
    return pumpUntil([&window] { return !window.isRunning(); }, 60000, each);
}

namespace {

// The control's client area as drawn, in a 32-bit top-down bitmap.
struct Capture {
    UniqueMemoryDc dc;
    UniqueBitmap bitmap;
    const std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;

    explicit Capture(HWND control) {
        const Size size = clientSize(control);
        width = size.width;
        height = size.height;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down, so row y starts at y * width.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* memory = nullptr;
        const HDC screen = ::GetDC(control);
        dc.reset(::CreateCompatibleDC(screen));
        // The bitmap owns `memory`; `bits` stays valid only while `bitmap` lives.
        bitmap.reset(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
        // The bitmap must be selected into the memory DC for BitBlt to copy into it; the old
        // object is put back right after.
        const HGDIOBJ old = ::SelectObject(dc.get(), bitmap.get());
        ::BitBlt(dc.get(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
        ::SelectObject(dc.get(), old);
        ::ReleaseDC(control, screen);
        ::GdiFlush();
        bits = static_cast<const std::uint32_t*>(memory);
    }
    COLORREF at(int x, int y) const {
        // x must be below width and y below height.
        const std::uint32_t pixel = bits[static_cast<std::size_t>(y) * width + x];
        // A 32-bit BI_RGB pixel is 0x00RRGGBB while COLORREF is 0x00BBGGRR; 0x00112233 becomes
        // RGB(0x11, 0x22, 0x33).
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
};

}  // namespace

COLORREF pixelOf(HWND control, int x, int y) {
    ::UpdateWindow(control);
    const Capture capture(control);
    // CLR_INVALID when the bitmap could not be made.
    return capture.bits == nullptr ? CLR_INVALID : capture.at(x, y);
}

std::vector<COLORREF> pixelsOf(HWND control) {
    ::UpdateWindow(control);
    const Capture capture(control);
    std::vector<COLORREF> pixels;
    // A failed capture gives an empty vector.
    for (int y = 0; capture.bits != nullptr && y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            pixels.push_back(capture.at(x, y));
        }
    }
    return pixels;
}

bool anyPixel(HWND control, const std::function<bool(COLORREF)>& test) {
    ::UpdateWindow(control);
    const Capture capture(control);
    for (int y = 0; capture.bits != nullptr && y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            if (test(capture.at(x, y))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace dtg::win::test
