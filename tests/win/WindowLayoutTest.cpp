// The Win32 window as the user sees it: its caption, size and place, its controls with their
// places, texts, colours, fonts and glyphs, the tab order, and how the controls follow a resized
// window and another DPI.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "WinDoubles.h"
#include "win/Fonts.h"

namespace dtg::win {

// Failures print a place as its numbers.
inline void PrintTo(const Rect& r, std::ostream* out) {
    *out << r.left << ',' << r.top << ',' << r.width << ',' << r.height;
}
// Defined in dtg::win beside Size, so googletest finds it by argument-dependent lookup; a failure
// prints 666x155.
inline void PrintTo(const Size& s, std::ostream* out) {
    *out << s.width << 'x' << s.height;
}

namespace test {
namespace {

using dtg::test::CaseName;
using test::PrintTo;

// The gap after ソフト is the full-width space U+3000, as in Panel4's text below.
const std::u16string kCaption = u"利用者ソフト　データ統合プログラム ver 1.0.1";

TEST(WindowLayout, WindowHasItsCaptionSizeAndCentredPlace) {
    WindowFixture f;
    EXPECT_EQ(textOf(f.hwnd()), kCaption);
    // The designed 666 x 137 and the status line of 18 under it.
    EXPECT_EQ(clientSize(f.hwnd()), (Size{666, 155}));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(f.hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT outer;
    ::GetWindowRect(f.hwnd(), &outer);
    const RECT& work = monitor.rcWork;
    // Sums of opposite edges are twice the centres, so a difference of at most 2 allows the
    // window's centre to sit one pixel off the work area's.
    EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 2);
    EXPECT_TRUE(::GetWindowLongPtrW(f.hwnd(), GWL_STYLE) & WS_THICKFRAME) << "resizable";
}

struct PlaceCase {
    std::string name;
    int id;
    bool inPanel5;
    // In the parent's client coordinates: Panel5's for Panel5's children, the window's otherwise.
    Rect rect;
    // nullopt skips the text check, for the edit and the bar.
    std::optional<std::u16string> text;
};

class ControlPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ControlPlace, SitsWhereDesignedWithItsText) {
    const PlaceCase& c = GetParam();
    WindowFixture f;
    const HWND widget = control(*f.window, c.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(::GetParent(widget), c.inPanel5 ? control(*f.window, kPanel5) : f.hwnd());
    EXPECT_EQ(::GetDlgCtrlID(widget), c.id);
    EXPECT_EQ(placeOf(widget), c.rect);
    if (c.text) {
        EXPECT_EQ(textOf(widget), *c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlPlace,
    ::testing::Values(
        PlaceCase{"Panel4", kPanel4, false, {0, 0, 666, 26}, u"利用者ソフト　データ統合プログラム"},
        PlaceCase{"Panel5", kPanel5, false, {0, 26, 666, 94}, u""},
        PlaceCase{"edtKsvInstallPath", kEdtKsvInstallPath, true, {150, 15, 368, 20}, std::nullopt},
        PlaceCase{
            "btnKsvInstallFile", kBtnKsvInstallFile, true, {525, 6, 137, 38}, u"フォルダ選択"},
        PlaceCase{"btnSearchStart", kBtnSearchStart, true, {203, 50, 206, 38}, u"スタート"},
        PlaceCase{"ProgressBar1", kProgressBar1, false, {0, 120, 666, 17}, std::nullopt},
        PlaceCase{"lblStatus", kLblStatus, false, {0, 137, 666, 18}, u""}),
    CaseName());

TEST(WindowLayout, LabelIsRightJustifiedAndShowsAllOfItsText) {
    WindowFixture f;
    const HWND label = control(*f.window, kLabel2);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(::GetParent(label), control(*f.window, kPanel5));
    EXPECT_EQ(textOf(label), u"インストールフォルダ : ");
    EXPECT_EQ(::GetWindowLongPtrW(label, GWL_STYLE) & SS_TYPEMASK, SS_RIGHT);
    // Designed at 31,16,113,14: the right edge stays, the width grows with the rendered text.
    const Rect place = placeOf(label);
    // 144 is the designed right edge, 31 + 113.
    EXPECT_EQ(place.left + place.width, 31 + 113);
    EXPECT_EQ(place.top, 16);
    EXPECT_EQ(place.height, 14);
    EXPECT_GE(place.width, 113);
    // Measures the label's text in the label's own font, the width it needs to show all of it.
    const HDC dc = ::GetDC(label);
    const HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE text{};
    const std::wstring shown = L"インストールフォルダ : ";
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    EXPECT_GE(place.width, text.cx);
    EXPECT_GE(place.left, 0) << "the text is cut at the left";
    // The label must end at or before the edit, which begins at 150.
    EXPECT_LE(place.left + place.width, placeOf(control(*f.window, kEdtKsvInstallPath)).left);
}

// A colour as designed: an RGB value or one of the system's colours.
struct Colour {
    COLORREF rgb = 0;
    int system = -1;
    // A non-negative `system` is a GetSysColor index read at the time of the check, so it follows
    // the system's scheme; -1 means `rgb`.
    COLORREF value() const { return system >= 0 ? ::GetSysColor(system) : rgb; }
};

struct ColourCase {
    std::string name;
    int id;
    std::optional<Colour> background;  // none: the system's look decides (themed buttons)
    Colour text;
    // A colour that must not show: the parent's when the control's own is missing.
    std::optional<Colour> absent;
};

class ControlColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ControlColours, AreDrawnAsDesigned) {
    const ColourCase& c = GetParam();
    WindowFixture f;
    // Text in the status line and the edit, so these controls have text pixels to find.
    f.window->showProgress(ProgressLine{u"グループ (1/10)　1,234 / 5,000 行"});
    f.window->setFolderText(u"C:\\QUILM_VORANDE Analysis");
    const HWND widget = control(*f.window, c.id);
    ASSERT_NE(widget, nullptr);
    if (c.background) {
        const COLORREF background = c.background->value();
        // Colours are compared exactly, so one pixel of precisely the background is needed.
        EXPECT_TRUE(anyPixel(widget, [&](COLORREF p) { return p == background; }))
            << "no pixel of the background";
    }
    const COLORREF text = c.text.value();
    EXPECT_TRUE(anyPixel(widget, [&](COLORREF p) { return p == text; })) << "no pixel of the text";
    if (c.absent) {
        const COLORREF absent = c.absent->value();
        // No pixel anywhere in the client area may have the absent colour.
        EXPECT_FALSE(anyPixel(widget, [&](COLORREF p) { return p == absent; }));
    }
}

// The edit's grey text on the info background must show no pixel of the ordinary window text
// colour; the label none of the button face.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlColours,
    ::testing::Values(
        ColourCase{"Panel4", kPanel4, Colour{RGB(0x00, 0x27, 0x4F)}, {RGB(0xFF, 0xFF, 0xFF)}, {}},
        ColourCase{"Label2",
                   kLabel2,
                   Colour{RGB(0x00, 0x80, 0xC0)},
                   {RGB(0xFF, 0xFF, 0xFF)},
                   Colour{0, COLOR_BTNFACE}},
        ColourCase{"edtKsvInstallPath",
                   kEdtKsvInstallPath,
                   Colour{0, COLOR_INFOBK},
                   {RGB(0x80, 0x80, 0x80)},
                   Colour{0, COLOR_WINDOWTEXT}},
        ColourCase{"btnKsvInstallFile", kBtnKsvInstallFile, {}, {RGB(0x00, 0x00, 0x80)}, {}},
        ColourCase{"btnSearchStart", kBtnSearchStart, {}, {RGB(0x00, 0x00, 0x80)}, {}},
        ColourCase{"lblStatus", kLblStatus, Colour{0, COLOR_BTNFACE}, {0, COLOR_WINDOWTEXT}, {}}),
    CaseName());

TEST(WindowLayout, Panel5FillsWithItsColourAroundItsControls) {
    WindowFixture f;
    const HWND panel = control(*f.window, kPanel5);
    // Left of the label, and between Start and the bottom.
    EXPECT_EQ(pixelOf(panel, 2, 2), RGB(0x00, 0x80, 0xC0));
    EXPECT_EQ(pixelOf(panel, 100, 92), RGB(0x00, 0x80, 0xC0));
}

struct FontCase {
    std::string name;
    // 0 stands for the window itself, whose font is read from it directly.
    int id;  // 0: the window itself
    int pixels;
    bool bold;
    std::wstring designedFace;
};

class ControlFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(ControlFont, HasItsSizeWeightAndAnInstalledFaceThatDrawsJapanese) {
    const FontCase& c = GetParam();
    WindowFixture f;
    const HWND widget = c.id == 0 ? f.hwnd() : control(*f.window, c.id);
    ASSERT_NE(widget, nullptr);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(widget, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    ASSERT_EQ(::GetObjectW(font, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
    // A negative lfHeight is the character height in pixels, so 12 pixels is -12.
    EXPECT_EQ(logFont.lfHeight, -c.pixels);
    EXPECT_EQ(logFont.lfWeight, c.bold ? FW_BOLD : FW_NORMAL);
    const std::wstring face = logFont.lfFaceName;
    EXPECT_TRUE(faceInstalled(face)) << utf8(fromWide(face.c_str()));
    // Never a vertical face: it draws full-width characters on their side.
    EXPECT_NE(face.front(), L'@') << utf8(fromWide(face.c_str()));
    // Where the designed face is installed it must be used; otherwise the face chosen instead is
    // checked for glyphs below.
    if (faceInstalled(c.designedFace)) {
        EXPECT_EQ(face, c.designedFace);
        return;
    }
    // The stand-in: a glyph for every character of the window's Japanese texts.
    const HDC dc = ::GetDC(widget);
    const HGDIOBJ old = ::SelectObject(dc, font);
    const std::wstring sample =
        L"利用者ソフト　データ統合プログラム インストールフォルダ : "
        L"フォルダ選択スタート中止グループ 経過 行 C:\\QUILM_VORANDE";
    std::wstring glyphs(sample.size(), L'\0');
    ::GetGlyphIndicesW(dc, sample.c_str(), static_cast<int>(sample.size()),
                       reinterpret_cast<WORD*>(glyphs.data()), GGI_MARK_NONEXISTING_GLYPHS);
    ::SelectObject(dc, old);
    ::ReleaseDC(widget, dc);
    for (std::size_t i = 0; i < sample.size(); ++i) {
        EXPECT_NE(static_cast<WORD>(glyphs[i]), 0xFFFF)
            << "no glyph for U+" << std::hex << static_cast<int>(sample[i]);
    }
}

// Only the window's own font and lblStatus's are not bold, and only frmMain and Panel5 are 11
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlFont,
    ::testing::Values(FontCase{"frmMain", 0, 11, false, L"Verdana"},
                      FontCase{"Panel4", kPanel4, 12, true, L"Verdana"},
                      FontCase{"Panel5", kPanel5, 11, true, L"Gulim"},
                      FontCase{"Label2", kLabel2, 12, true, L"Verdana"},
                      FontCase{"edtKsvInstallPath", kEdtKsvInstallPath, 12, true, L"ＭＳ ゴシック"},
                      FontCase{"btnKsvInstallFile", kBtnKsvInstallFile, 12, true, L"Verdana"},
                      FontCase{"btnSearchStart", kBtnSearchStart, 12, true, L"Verdana"},
                      FontCase{"lblStatus", kLblStatus, 12, false, L"ＭＳ ゴシック"}),
    CaseName());

// The bold 12-pixel ＭＳ ゴシック (or its stand-in) of the folder text, in a face given here.
UniqueFont folderFontIn(const std::wstring& face) {
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    // At most LF_FACESIZE - 1 units, so the zeroed last unit of lfFaceName stays its terminator.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return UniqueFont(::CreateFontIndirectW(&font));
}

// How many pixels of two captures of one control differ.
std::size_t pixelsApart(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    // Captures of different sizes count every pixel of the larger as different: 10 against 12
    // gives 12.
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        apart += a[i] != b[i] ? 1 : 0;
    }
    return apart;
}

// The folder text as the edit draws it in `font`.
std::vector<COLORREF> folderDrawnIn(HWND edit, HFONT font) {
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // WM_SETFONT with TRUE invalidates the edit, and pixelsOf repaints it before capturing; the
    // edit keeps this font until the caller sets another.
    return pixelsOf(edit);
}

TEST(WindowLayout, FolderTextWithJapaneseIsDrawnUpright) {
    WindowFixture f;
    const HWND edit = control(*f.window, kEdtKsvInstallPath);
    f.window->setFolderText(u"D:\\データ\\営業所A");
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    ASSERT_EQ(::GetObjectW(font, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
    const std::wstring face = logFont.lfFaceName;
    // The edit's face must be what resolvedFace gives for kGothic, not a vertical one.
    EXPECT_EQ(face, resolvedFace(kGothic)) << utf8(fromWide(face.c_str()));
    // Captured in the window's own font, before any font is changed.
    const std::vector<COLORREF> drawn = pixelsOf(edit);

    // The same text drawn by the edit in the horizontal face, and where the system has it, in
    // the vertical one, which must look different for this comparison to mean anything.
    const UniqueFont horizontal = folderFontIn(resolvedFace(kGothic));
    const std::vector<COLORREF> upright = folderDrawnIn(edit, horizontal.get());
    const std::wstring verticalFace = L"@" + resolvedFace(kGothic);
    if (faceInstalled(verticalFace)) {
        const UniqueFont vertical = folderFontIn(verticalFace);
        // The vertical face is drawn only where installed, and must differ from the horizontal
        // one.
        EXPECT_GT(pixelsApart(folderDrawnIn(edit, vertical.get()), upright), 0U)
            << "the faces draw alike";
    }
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // Every pixel must match the horizontal face's drawing.
    EXPECT_EQ(pixelsApart(drawn, upright), 0U) << "pixels drawn unlike the horizontal face";
}

TEST(WindowLayout, ButtonsShowTheirGlyphs) {
    WindowFixture f;
    // The folder glyph is yellow, the Start glyph green; the buttons have no other such colour.
    EXPECT_TRUE(anyPixel(control(*f.window, kBtnKsvInstallFile), [](COLORREF p) {
        // Yellow: high red and green with little blue.
        return GetRValue(p) > 200 && GetGValue(p) > 150 && GetBValue(p) < 120;
    }));
    EXPECT_TRUE(anyPixel(control(*f.window, kBtnSearchStart), [](COLORREF p) {
        // Green: the green channel leads both others by more than 60.
        return GetGValue(p) > GetRValue(p) + 60 && GetGValue(p) > GetBValue(p) + 60;
    }));
}

TEST(WindowLayout, ControlsStartAsDesigned) {
    // Kept hidden so the state at creation is checked before any activation.
    WindowFixture f({.shown = false});
    const HWND edit = control(*f.window, kEdtKsvInstallPath);
    const HWND bar = control(*f.window, kProgressBar1);
    EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    // The edit is expected to hold the default folder's path before the window is shown, though
    // this test never creates that folder.
    EXPECT_EQ(textOf(edit), f.defaultFolder.u16string());
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    // A high limit above 0, so the bar's range is not empty.
    EXPECT_GT(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 0) << "an empty range shows nothing";
    EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    std::wstring barClass(64, L'\0');
    barClass.resize(static_cast<std::size_t>(
        ::GetClassNameW(bar, barClass.data(), static_cast<int>(barClass.size()))));
    EXPECT_EQ(barClass, PROGRESS_CLASSW);

    f.show();
    // Showing puts the focus on the folder button.
    EXPECT_EQ(::GetFocus(), control(*f.window, kBtnKsvInstallFile));
    // Tab order: folder button, Start, edit, then round again.
    const HWND first = control(*f.window, kBtnKsvInstallFile);
    std::vector<int> order;
    HWND at = first;
    // Three steps from the folder button must visit Start and the edit and come back to the folder
    // button.
    for (int i = 0; i < 3; ++i) {
        at = ::GetNextDlgTabItem(f.hwnd(), at, FALSE);
        order.push_back(::GetDlgCtrlID(at));
    }
    EXPECT_EQ(order, (std::vector<int>{kBtnSearchStart, kEdtKsvInstallPath, kBtnKsvInstallFile}));
}

struct ResizeCase {
    std::string name;
    Size client;
};

class WindowResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(WindowResize, MovesAndStretchesTheAnchoredControls) {
    const Size client = GetParam().client;
    WindowFixture f;
    // The outer size is derived from the wanted client size, so the check below can require that
    // client size exactly.
    const Size outer = outerSizeFor(f.hwnd(), client);
    ::SetWindowPos(f.hwnd(), nullptr, 0, 0, outer.width, outer.height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    processEvents();
    ASSERT_EQ(clientSize(f.hwnd()), client);
    const int w = client.width;
    const int h = client.height;
    // With 866 wide, grow is 200: the edit becomes 568 wide, the folder button moves to 725, and
    // Start becomes 406 wide.
    const int grow = w - 666;
    struct Expect {
        int id;
        Rect rect;
    };
    // Only Panel5 takes extra height: at 220 high it is 220 - 61 = 159, and the bar and status
    // line stay at the bottom.
    const Expect expected[] = {
        {kPanel4, {0, 0, w, 26}},
        {kPanel5, {0, 26, w, h - 26 - 17 - 18}},
        {kProgressBar1, {0, h - 18 - 17, w, 17}},
        {kLblStatus, {0, h - 18, w, 18}},
        {kEdtKsvInstallPath, {150, 15, 368 + grow, 20}},
        {kBtnKsvInstallFile, {525 + grow, 6, 137, 38}},
        {kBtnSearchStart, {203, 50, 206 + grow, 38}},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(placeOf(control(*f.window, e.id)), e.rect);
    }
    const Rect label = placeOf(control(*f.window, kLabel2));
    // The label's right edge stays at the designed 144 whatever the width.
    EXPECT_EQ(label.left + label.width, 144);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowResize,
                         ::testing::Values(ResizeCase{"wider", {866, 155}},
                                           ResizeCase{"taller", {666, 220}},
                                           ResizeCase{"wider_and_taller", {1000, 180}},
                                           ResizeCase{"designed", {666, 155}}),
                         CaseName());

TEST(WindowLayout, WindowDoesNotShrinkBelowItsDesignedSize) {
    WindowFixture f;
    ::SetWindowPos(f.hwnd(), nullptr, 0, 0, 400, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    processEvents();
    EXPECT_EQ(clientSize(f.hwnd()), (Size{666, 155}));
    // At the minimum size the controls keep their designed places.
    EXPECT_EQ(placeOf(control(*f.window, kBtnKsvInstallFile)), (Rect{525, 6, 137, 38}));
}

struct DpiCase {
    std::string name;
    int dpi;
};

class WindowDpi : public ::testing::TestWithParam<DpiCase> {};

// The window moved to a monitor of another DPI: everything scales with it.
TEST_P(WindowDpi, ScalesLayoutAndFontsToTheMonitor) {
    const int dpi = GetParam().dpi;
    // Rounds each designed length half away from zero: at 144 DPI s(17) = 25.5, giving 26; at 120
    // DPI it is 21.25, giving 21.
    const auto s = [dpi](int designed) {
        return static_cast<int>(std::lround(designed * dpi / 96.0));
    };
    WindowFixture f;
    // The height is the sum of the separately rounded parts, as the layout stacks them.
    const Size client{s(666), s(26) + s(94) + s(17) + s(18)};
    const Size outer = outerSizeFor(f.hwnd(), client);
    // The suggested rectangle, placed at 10,10, is the one the system would pass with
    // WM_DPICHANGED.
    RECT suggested{10, 10, 10 + outer.width, 10 + outer.height};
    ::SendMessageW(f.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    processEvents();
    EXPECT_EQ(f.window->dpi(), dpi);
    ASSERT_EQ(clientSize(f.hwnd()), client);
    struct Expect {
        int id;
        Rect rect;
    };
    const Expect expected[] = {
        {kPanel4, {0, 0, client.width, s(26)}},
        {kPanel5, {0, s(26), client.width, s(94)}},
        {kProgressBar1, {0, client.height - s(18) - s(17), client.width, s(17)}},
        {kLblStatus, {0, client.height - s(18), client.width, s(18)}},
        {kEdtKsvInstallPath, {s(150), s(15), s(368), s(20)}},
        {kBtnKsvInstallFile, {s(525), s(6), s(137), s(38)}},
        {kBtnSearchStart, {s(203), s(50), s(206), s(38)}},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(placeOf(control(*f.window, e.id)), e.rect);
    }
    const Rect label = placeOf(control(*f.window, kLabel2));
    EXPECT_EQ(label.left + label.width, s(144));
    LOGFONTW caption{};
    ::GetObjectW(reinterpret_cast<HFONT>(
                     ::SendMessageW(control(*f.window, kBtnSearchStart), WM_GETFONT, 0, 0)),
                 sizeof caption, &caption);
    // The Start button's font is scaled too: 12 pixels at 96 DPI, s(12) here.
    EXPECT_EQ(caption.lfHeight, -s(12));
    // Not smaller than designed at this DPI either.
    ::SetWindowPos(f.hwnd(), nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    processEvents();
    EXPECT_GE(clientSize(f.hwnd()).width, client.width);
    EXPECT_GE(clientSize(f.hwnd()).height, client.height);
}

INSTANTIATE_TEST_SUITE_P(Monitors, WindowDpi,
                         ::testing::Values(DpiCase{"dpi120", 120}, DpiCase{"dpi144", 144},
                                           DpiCase{"dpi192", 192}),
                         CaseName());

}  // namespace
}  // namespace test
}  // namespace dtg::win
