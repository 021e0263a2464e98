// The window's fonts: the designed faces where they are installed (Verdana, ＭＳ ゴシック, Gulim,
// as on a Japanese Windows), otherwise an installed Japanese face, so that the Japanese texts
// always have glyphs. Every face is horizontal: a vertical face ('@' before its name) would draw
// full-width characters turned on their side.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "win/Handles.h"

namespace dtg::win {

// One designed font: its face, its height in pixels at 96 DPI (the character height, without
// internal leading) and its weight.
struct FontDesign {
    std::wstring_view face;
    int pixels;
    bool bold;
};

inline constexpr std::wstring_view kVerdana = L"Verdana";
inline constexpr std::wstring_view kGothic = L"ＭＳ ゴシック";
inline constexpr std::wstring_view kGulim = L"Gulim";

// True when a font family of that name is installed (its localized or its English name).
bool faceInstalled(std::wstring_view face);

// The face a control gets for the designed `face`: the face itself when installed, otherwise
// the first installed of the usual Japanese faces (or any installed horizontal face with the
// Japanese character set).
std::wstring resolvedFace(std::wstring_view face);

// The DPI of the monitor of `hwnd` (Windows 10 1607 and later), or the system's DPI.
int dpiOfWindow(HWND hwnd);

// The font of `design` at `dpi`, in its resolved face.
UniqueFont makeFont(const FontDesign& design, int dpi);

}  // namespace dtg::win
