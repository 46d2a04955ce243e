#include "ovvclx_messagebox_scene.h"

#include "ovvclx_scene_paint.h"
#include "scene_controls.h"

#include <platform/gdi.h>
#include <platform/vcl/vcl_graphicsobjects.h>

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace OvMessageBoxScene {

namespace {

using namespace platform;
using OvVclxScenePaint::Deflated;
constexpr auto Fill = OvVclxScenePaint::Fill<kWidth>;

std::uint32_t Sys(int index)
{
    const COLORREF c = GetSysColor(index);
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// A bitmap's pixels at 32 bits (0x00RRGGBB, top row first).
std::vector<std::uint32_t> Pixels(HBITMAP bitmap, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width * height));
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    for (std::uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

// The icon over what lies under it: where the mask is set the picture below shows,
// elsewhere the icon's colour.
void PutIcon(std::vector<std::uint32_t>& image, const RECT& at, HICON icon)
{
    ICONINFO info{};
    GetIconInfo(icon, &info);
    const int w = at.right - at.left, h = at.bottom - at.top;
    const std::vector<std::uint32_t> colour = Pixels(info.hbmColor, w, h);
    const std::vector<std::uint32_t> mask = Pixels(info.hbmMask, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[std::size_t(y * w + x)] == 0)
                image[std::size_t((at.top + y) * kWidth + at.left + x)] = colour[std::size_t(y * w + x)];
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

struct Text
{
    std::u16string text;
    RECT area;    // where its ink may lie (window coordinates)
    bool centred; // in the area; else from its left edge
    HFONT font;   // null: the window's own (the caption's)
    std::uint32_t ink;
};

SIZE Extent(HWND window, const Text& t)
{
    const HDC dc = GetWindowDC(window);
    const HGDIOBJ old = t.font ? SelectObject(dc, t.font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, t.text.c_str(), int(t.text.size()), &size);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

} // namespace

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Sys(COLOR_BTNFACE));
    // The dialog frame: its outer ring in the window-frame colour, the two inside it
    // in the face colour; the active caption band below its top.
    Fill(image, {0, 0, kWidth, 1}, Sys(COLOR_WINDOWFRAME));
    Fill(image, {0, kHeight - 1, kWidth, kHeight}, Sys(COLOR_WINDOWFRAME));
    Fill(image, {0, 0, 1, kHeight}, Sys(COLOR_WINDOWFRAME));
    Fill(image, {kWidth - 1, 0, kWidth, kHeight}, Sys(COLOR_WINDOWFRAME));
    Fill(image, kCaptionBand, Sys(COLOR_ACTIVECAPTION));
    PutIcon(image, kIcon,
            LoadIconW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(IDI_QUESTION))));
    Scene::PaintExpectedIndicator(image, kWidth, kCheckBox, false, false);
    Scene::PaintExpectedPushButton(image, kWidth, kYes, true, true);
    Scene::PaintExpectedPushButton(image, kWidth, kNo, false, false);
    return image;
}

std::string CheckAndClearText(Vcl::TCustomForm& form, std::vector<std::uint32_t>& actual,
                              const std::vector<std::uint32_t>& expected)
{
    const HFONT font = form.Font()->Handle();
    const std::uint32_t black = OvVclxScenePaint::Px(Vcl::clWindowText);
    // The check box's box, as wide as Qt's style draws it, is compared pixel for pixel.
    const int box = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // The caption from 4 past the band's left edge; the memo's line from its left
    // edge; the check box's caption past its box; the buttons' captions (without the
    // ampersand, drawn as an underline) centred inside their bevels.
    const Text texts[] = {
        {u"Confirmation", kCaptionBand, false, nullptr, Sys(COLOR_CAPTIONTEXT)},
        {u"Delete the selected term and its 3 links?", kMemo, false, font, black},
        {u"Don't show this message again",
         {kCheckBox.left + box, kCheckBox.top, kCheckBox.right, kCheckBox.bottom},
         false,
         font,
         black},
        {u"Yes", Deflated(kYes, 3), true, font, Sys(COLOR_BTNTEXT)},
        {u"No", Deflated(kNo, 3), true, font, Sys(COLOR_BTNTEXT)},
    };
    std::string out;
    for (const Text& t : texts) {
        const RECT& a = t.area;
        RECT ink{a.right, a.bottom, a.left, a.top};
        bool inkColour = false;
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x) {
                const std::size_t i = std::size_t(y * kWidth + x);
                if (actual[i] == expected[i])
                    continue;
                inkColour = inkColour || actual[i] == t.ink;
                ink = {std::min(ink.left, LONG(x)), std::min(ink.top, LONG(y)),
                       std::max(ink.right, LONG(x + 1)), std::max(ink.bottom, LONG(y + 1))};
                actual[i] = expected[i];
            }
        const std::string name(t.text.begin(), t.text.end());
        if (ink.left >= ink.right) {
            out += "\"" + name + "\": no ink; ";
            continue;
        }
        if (!inkColour)
            out += "\"" + name + "\": no pixel in the text colour; ";
        // The ink fills most of the text's measured width and no more, from near the
        // area's left edge (the glyphs' bearing, an edit's margin) or about its
        // centre.
        const SIZE extent = Extent(form.Handle(), t);
        const int width = ink.right - ink.left, height = ink.bottom - ink.top;
        const int offset =
            t.centred ? std::abs((ink.left + ink.right) - (a.left + a.right)) / 2 : ink.left - a.left;
        if (width > extent.cx || width * 2 < extent.cx || height > extent.cy || offset > (t.centred ? 2 : 8))
            out += "\"" + name + "\": ink " + std::to_string(width) + " x " + std::to_string(height) +
                   " at (" + std::to_string(ink.left) + ", " + std::to_string(ink.top) + "), the text " +
                   std::to_string(extent.cx) + " x " + std::to_string(extent.cy) + "; ";
    }
    return out;
}

} // namespace OvMessageBoxScene
