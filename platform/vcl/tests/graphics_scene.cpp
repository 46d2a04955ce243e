#include "graphics_scene.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/resources.h>
#include <platform/vcl/graphics.h>

namespace VclScene {

namespace {

using namespace Vcl;

constexpr TRect kFrame{10, 10, 60, 40};
constexpr TPoint kLineFrom{70, 15}, kLineTo{150, 15};
constexpr TRect kHatch{10, 50, 60, 90};
constexpr TRect kFocus{70, 50, 120, 80};
constexpr TPoint kGlyphAt{130, 55};

void Paint(TCanvas& canvas)
{
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, kWidth, kHeight));
    canvas.Brush()->SetColor(clWhite);
    canvas.Rectangle(kFrame);
    canvas.Pen()->SetStyle(psDot);
    canvas.Brush()->SetColor(clYellow);
    canvas.MoveTo(kLineFrom.x, kLineFrom.y);
    canvas.LineTo(kLineTo.x, kLineTo.y);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetColor(clBlue);
    canvas.Brush()->SetStyle(bsDiagCross);
    canvas.FillRect(kHatch);
    canvas.DrawFocusRect(kFocus);
    TOwnedPtr<TBitmap> glyph = CreateOwned<TBitmap>();
    glyph->LoadFromResourceID(PLATFORM_THIS_MODULE(), kGlyphResource);
    glyph->SetTransparentColor(clFuchsia);
    glyph->SetTransparent(true);
    canvas.Draw(kGlyphAt.x, kGlyphAt.y, glyph.get());
}

// The paint function of each scene window is its GWLP_USERDATA; a window painted
// before it is set stays as its class's background leaves it.
platform::LRESULT SceneProc(platform::HWND hwnd, UINT message, platform::WPARAM wParam,
                            platform::LPARAM lParam)
{
    auto paint =
        reinterpret_cast<void (*)(TCanvas&)>(platform::GetWindowLongPtrW(hwnd, platform::GWLP_USERDATA));
    if (message != platform::WM_PAINT || !paint)
        return platform::DefWindowProcW(hwnd, message, wParam, lParam);
    platform::PAINTSTRUCT ps;
    platform::HDC dc = platform::BeginPaint(hwnd, &ps);
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        paint(canvas);
    }
    platform::EndPaint(hwnd, &ps);
    return 0;
}

void Register()
{
    platform::WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    if (platform::GetClassInfoExW(nullptr, u"VclScene", &info))
        return;
    platform::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SceneProc;
    wc.hbrBackground = reinterpret_cast<platform::HBRUSH>(std::uintptr_t(platform::COLOR_WINDOW + 1));
    wc.lpszClassName = u"VclScene";
    platform::RegisterClassExW(&wc);
}

std::uint32_t Px(TColor color)
{
    const std::int32_t c = ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

} // namespace

std::uint32_t GlyphPixel(int x, int y)
{
    if (x < 4 || x > 11 || y < 4 || y > 11)
        return 0xFF00FF;
    return x == 4 || x == 11 || y == 4 || y == 11 ? 0x000000 : 0x0000FF;
}

void RegisterGlyphResource()
{
    // The packed DIB of the file: all of it after the file header.
    static const std::string dib =
        KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA "/glyph16.bmp")).substr(14);
    static const platform::ResourceData data[] = {
        {kGlyphResource, platform::RT_BITMAP, dib.data(), dib.size()},
        {0, platform::RT_BITMAP, dib.data(), dib.size(), u"GLYPH"}};
    static const platform::ResourceRegistration registration(nullptr, 0, data, 2, platform::kLangIdEnglish);
}

platform::HWND MakeWindow(int x, int y, int width, int height, void (*paint)(Vcl::TCanvas& canvas))
{
    Register();
    const platform::HWND hwnd =
        platform::CreateWindowExW(0, u"VclScene", u"", platform::WS_POPUP | platform::WS_VISIBLE, x, y, width,
                                  height, nullptr, nullptr, nullptr, nullptr);
    platform::SetWindowLongPtrW(hwnd, platform::GWLP_USERDATA, reinterpret_cast<platform::LONG_PTR>(paint));
    platform::RedrawWindow(hwnd, nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_UPDATENOW);
    return hwnd;
}

platform::HWND Make()
{
    RegisterGlyphResource();
    return MakeWindow(kX, kY, kWidth, kHeight, Paint);
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(clBtnFace));
    const auto at = [&](int x, int y) -> std::uint32_t& { return image[std::size_t(y * kWidth + x)]; };
    const auto box = [&](TRect r, auto colourAt) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                at(x, y) = colourAt(x, y);
    };
    // The rectangle: the pen's one-pixel frame on its outermost ring, the brush inside.
    box(kFrame, [&](int x, int y) {
        const bool edge =
            x == kFrame.left || x == kFrame.right - 1 || y == kFrame.top || y == kFrame.bottom - 1;
        return edge ? 0u : Px(clWhite);
    });
    // The dotted line: three pixels on, three off (the solid brush's colour), from its
    // start up to, not including, its end.
    for (int x = kLineFrom.x; x < kLineTo.x; ++x)
        at(x, kLineFrom.y) = (x - kLineFrom.x) % 6 < 3 ? 0u : Px(clYellow);
    // The diagonal cross hatch: both diagonals of each 8 x 8 cell of the device; a
    // hatched brush leaves its background to the transparent mode.
    box(kHatch, [&](int x, int y) {
        const int cx = x % 8, cy = y % 8;
        return cx == cy || cx == 7 - cy ? Px(clBlue) : at(x, y);
    });
    // The focus rectangle inverts every second pixel of its ring: those whose
    // coordinates add up to an even number.
    box(kFocus, [&](int x, int y) {
        const bool edge =
            x == kFocus.left || x == kFocus.right - 1 || y == kFocus.top || y == kFocus.bottom - 1;
        return edge && (x + y) % 2 == 0 ? (~at(x, y) & 0xFFFFFF) : at(x, y);
    });
    // The glyph wherever it is not fuchsia.
    box(Bounds(kGlyphAt.x, kGlyphAt.y, 16, 16), [&](int x, int y) {
        const std::uint32_t p = GlyphPixel(x - kGlyphAt.x, y - kGlyphAt.y);
        return p == 0xFF00FF ? at(x, y) : p;
    });
    return image;
}

} // namespace VclScene
