// Where the window's controls go: the designed places at 96 pixels per inch, scaled to the
// window's DPI, and how the anchored controls follow a resized window. Pure arithmetic; no
// window is touched.
#pragma once

namespace dtg::win {

inline constexpr int kDesignDpi = 96;

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Places of every control: Panel4, Panel5, ProgressBar1 and the status line in the window's
// client area; Label2, the edit and the two buttons in Panel5's client area.
struct FormLayout {
    Rect panel4;
    Rect panel5;
    Rect progressBar;
    Rect statusLine;
    Rect label2;
    Rect edit;
    Rect folderButton;
    Rect startButton;
};

// `value` designed pixels at `dpi`, rounded to the nearest pixel.
int scaled(int value, int dpi);

// The client area as designed (666 x 137) with the status line (18) under it, at `dpi`: the
// window's size when it opens and its smallest size.
Size designedClientSize(int dpi);

// The layout of a client area of `client` at `dpi`. Panel4 keeps to the top, the status line to
// the bottom with ProgressBar1 right above it, Panel5 fills what is left. In Panel5 the edit and
// Start stretch with the width and the folder button keeps its distance to the right edge.
// Label2 keeps its right edge and is at least as wide as `labelTextWidth` (its text's width in
// its font, in pixels at `dpi`).
FormLayout layoutForm(Size client, int dpi, int labelTextWidth);

// The glyphs' sizes and the gap between a glyph and its caption, in designed pixels.
inline constexpr int kFolderGlyphSize = 32;
inline constexpr int kStartGlyphSize = 24;
inline constexpr int kGlyphSpacing = 4;
// The status line's text starts this far from its left edge, in designed pixels.
inline constexpr int kStatusIndent = 4;

}  // namespace dtg::win
