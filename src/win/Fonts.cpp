#include "win/Fonts.h"

#include <algorithm>
#include <cwchar>

#include "win/Layout.h"

namespace dtg::win {

namespace {

// Japanese faces in the order they are preferred: those of Windows first, then those of other
// systems (under a compatibility layer the host's fonts show through). Proportional faces come
// first: at 12 pixels the monospaced IPAGothic loses its underscores.
constexpr std::wstring_view kJapaneseFaces[] = {
    L"MS UI Gothic", L"Meiryo UI",   L"Yu Gothic UI",     L"MS PGothic",
    L"IPAPGothic",   L"IPAexGothic", L"Noto Sans CJK JP", L"VL PGothic",
    L"TakaoPGothic", L"IPAGothic",   L"MS Gothic",
};

LOGFONTW logFont(std::wstring_view face, BYTE charset) {
    LOGFONTW font{};
    font.lfCharSet = charset;
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    face.copy(font.lfFaceName, length);
    font.lfFaceName[length] = L'\0';
    return font;
}

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

int CALLBACK noteFirstHorizontal(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM face) {
    if (font->lfFaceName[0] == L'@') {
        return 1;
    }
    *reinterpret_cast<std::wstring*>(face) = font->lfFaceName;
    return 0;
}

// A device context of the screen for the enumeration, released on every path.
class ScreenDc {
  public:
    ScreenDc() : dc(::GetDC(nullptr)) {}
    ~ScreenDc() { ::ReleaseDC(nullptr, dc); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc; }

  private:
    HDC dc;
};

std::wstring japaneseFace() {
    for (const std::wstring_view face : kJapaneseFaces) {
        if (faceInstalled(face)) {
            return std::wstring(face);
        }
    }
    ScreenDc dc;
    LOGFONTW any = logFont(L"", SHIFTJIS_CHARSET);
    std::wstring face;
    ::EnumFontFamiliesExW(dc.get(), &any, noteFirstHorizontal, reinterpret_cast<LPARAM>(&face), 0);
    return face;
}

}  // namespace

bool faceInstalled(std::wstring_view face) {
    if (face.empty() || face.size() >= LF_FACESIZE) {
        return false;
    }
    ScreenDc dc;
    LOGFONTW wanted = logFont(face, DEFAULT_CHARSET);
    bool found = false;
    ::EnumFontFamiliesExW(dc.get(), &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

std::wstring resolvedFace(std::wstring_view face) {
    if (faceInstalled(face)) {
        return std::wstring(face);
    }
    return japaneseFace();
}

UniqueFont makeFont(const FontDesign& design, int dpi) {
    LOGFONTW font = logFont(resolvedFace(design.face), DEFAULT_CHARSET);
    // A negative height asks for the character height, which is what the design gives.
    font.lfHeight = -scaled(design.pixels, dpi);
    font.lfWeight = design.bold ? FW_BOLD : FW_NORMAL;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    return UniqueFont(::CreateFontIndirectW(&font));
}

namespace {

// A function of user32.dll looked up by name, so that the program still starts on older
// systems without it; null there.
template <typename F>
F user32Function(const char* name) {
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

// GetDpiForWindow exists from Windows 10 1607 on; before, the system DPI serves.
int dpiOfWindow(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(hwnd); dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace dtg::win
