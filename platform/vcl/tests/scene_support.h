// What the class library's screenshot scenes share: placing and showing their
// controls, the default font's metrics, and painting their expected pictures from the
// pixel rules without drawing (plain boxes, the rings of edges and 3-D frames, the
// face of a push or caption button).
#pragma once

#include "controls_test_classes.h"

#include <platform/gdi.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/graphics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace VclSceneSupport {

// The scene's top-level control: a WS_POPUP test panel at (x, y) on the screen filled
// with `colour`, owned by `owner`.
inline VclControlsTest::TTestPanel* TopLevel(Vcl::TComponent* owner, int x, int y, int width, int height,
                                             Vcl::TColor colour)
{
    auto* top = Vcl::Create<VclControlsTest::TTestPanel>(owner);
    top->popup = true;
    top->SetColor(colour);
    top->SetBounds(x, y, width, height);
    return top;
}

// A control of the scene at `r` in `parent`, owned by `owner`.
template <class T, class... Args>
T* Place(Vcl::TComponent* owner, Vcl::TWinControl* parent, const Vcl::TRect& r, Args&&... args)
{
    T* c = Vcl::Create<T>(owner, std::forward<Args>(args)...);
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    c->SetParent(parent);
    return c;
}

// Shows the scene's top-level control without activating it and paints it and its
// children at once; *window is its window.
inline void Show(Vcl::TWinControl* top, platform::HWND* window)
{
    *window = top->Handle();
    platform::ShowWindow(*window, platform::SW_SHOWNA);
    platform::RedrawWindow(*window, nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_ALLCHILDREN |
                               platform::RDW_UPDATENOW);
}

// The metrics of the controls' default font.
inline platform::TEXTMETRICW DefaultFontMetrics()
{
    Vcl::TOwnedPtr<Vcl::TFont> font = Vcl::CreateOwned<Vcl::TFont>();
    const platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    const platform::HGDIOBJ old = platform::SelectObject(dc, font->Handle());
    platform::TEXTMETRICW tm{};
    platform::GetTextMetricsW(dc, &tm);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    return tm;
}

// A colour as the pictures hold it: 0x00RRGGBB.
inline std::uint32_t Px(Vcl::TColor color)
{
    const std::int32_t c = Vcl::ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

inline std::uint32_t Sys(int index)
{
    return Px(Vcl::TColor(platform::GetSysColor(index)));
}

// A picture of `width` x `height`, top row first.
struct Picture
{
    Picture(int w, int h, std::uint32_t fill) : width(w), pixels(std::size_t(w * h), fill) {}

    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y * width + x)]; }
    void Box(int left, int top, int right, int bottom, std::uint32_t colour)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                At(x, y) = colour;
    }
    // One ring of an edge or a 3-D frame on (left, top, right, bottom): the top and
    // left lines in the first colour, then the bottom and right ones in the second,
    // which so owns the bottom-left and top-right corners.
    void Ring(int left, int top, int right, int bottom, std::uint32_t topLeft, std::uint32_t bottomRight)
    {
        Box(left, top, right, top + 1, topLeft);
        Box(left, top, left + 1, bottom, topLeft);
        Box(left, bottom - 1, right, bottom, bottomRight);
        Box(right - 1, top, right, bottom, bottomRight);
    }
    // A push or caption button's face: the soft raised edge (sunken when pushed)
    // round the button face.
    void Button(int left, int top, int right, int bottom, bool pushed)
    {
        const std::uint32_t white = Sys(platform::COLOR_BTNHIGHLIGHT), dark = Sys(platform::COLOR_3DDKSHADOW),
                            shadow = Sys(platform::COLOR_BTNSHADOW), light = Sys(platform::COLOR_3DLIGHT);
        Ring(left, top, right, bottom, pushed ? dark : white, pushed ? white : dark);
        Ring(left + 1, top + 1, right - 1, bottom - 1, pushed ? shadow : light, pushed ? light : shadow);
        Box(left + 2, top + 2, right - 2, bottom - 2, Sys(platform::COLOR_BTNFACE));
    }

    int width;
    std::vector<std::uint32_t> pixels;
};

} // namespace VclSceneSupport
