#include "win/Layout.h"

#include <algorithm>

namespace dtg::win {

namespace {

// The designed places at 96 DPI.
constexpr int kPanel4Height = 26;
constexpr int kPanel5Height = 94;
constexpr int kProgressHeight = 17;
constexpr int kStatusHeight = 18;
constexpr int kDesignedWidth = 666;
constexpr Rect kLabel2{31, 16, 113, 14};
constexpr Rect kEdit{150, 15, 368, 20};
constexpr Rect kFolderButton{525, 6, 137, 38};
constexpr Rect kStartButton{203, 50, 206, 38};

Rect scaledRect(const Rect& r, int dpi) {
    return {scaled(r.left, dpi), scaled(r.top, dpi), scaled(r.width, dpi), scaled(r.height, dpi)};
}

}  // namespace

int scaled(int value, int dpi) {
    // Rounded half away from zero, as MulDiv does.
    const long long product = static_cast<long long>(value) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                         : -((-product + half) / kDesignDpi));
}

Size designedClientSize(int dpi) {
    // The sum of the scaled parts, so that Panel5 has its designed height at this size.
    return {scaled(kDesignedWidth, dpi), scaled(kPanel4Height, dpi) + scaled(kPanel5Height, dpi) +
                                             scaled(kProgressHeight, dpi) +
                                             scaled(kStatusHeight, dpi)};
}

FormLayout layoutForm(Size client, int dpi, int labelTextWidth) {
    const int w = client.width;
    const int h = client.height;
    const int panel4 = scaled(kPanel4Height, dpi);
    const int progress = scaled(kProgressHeight, dpi);
    const int status = scaled(kStatusHeight, dpi);

    FormLayout layout;
    layout.panel4 = {0, 0, w, panel4};
    layout.statusLine = {0, h - status, w, status};
    layout.progressBar = {0, h - status - progress, w, progress};
    layout.panel5 = {0, panel4, w, std::max(0, h - panel4 - progress - status)};

    const int grow = w - scaled(kDesignedWidth, dpi);
    const Rect label = scaledRect(kLabel2, dpi);
    const int labelRight = scaled(kLabel2.left + kLabel2.width, dpi);
    const int labelWidth = std::max(label.width, labelTextWidth);
    layout.label2 = {labelRight - labelWidth, label.top, labelWidth, label.height};
    layout.edit = scaledRect(kEdit, dpi);
    layout.edit.width += grow;
    layout.folderButton = scaledRect(kFolderButton, dpi);
    layout.folderButton.left += grow;
    layout.startButton = scaledRect(kStartButton, dpi);
    layout.startButton.width += grow;
    return layout;
}

}  // namespace dtg::win
