/*
 * Makes the drawing tests' bitmaps and reads them back. A Surface selects its bitmap into its own
 * device context on construction and takes it out on destruction; Pixels goes through ReadPixels,
 * whose Info32 header fixes row order and format.
 */
#include "gdi_test_util.h"

#include <cstdlib>

namespace GdiTest {

namespace {
struct Offscreen
{
    // Runs in static initialisation, before main; the last argument, 0, keeps a platform already
    // set in the environment.
    Offscreen() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} const kOffscreen;
} // namespace

BITMAPINFO Info32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height means top-down rows.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

std::vector<std::uint32_t> ReadPixels(HBITMAP bitmap, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width * height));
    BITMAPINFO info = Info32(width, height);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(height), out.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return out;
}

Surface::Surface(int w, int h, COLORREF fill, int bpp) : width(w), height(h)
{
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, UINT(bpp), nullptr);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

Surface::~Surface()
{
    // A selected bitmap cannot be deleted, so it leaves the context first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

std::vector<std::uint32_t> Surface::Pixels() const
{
    return ReadPixels(bitmap, width, height);
}

} // namespace GdiTest
