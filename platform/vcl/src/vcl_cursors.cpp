// The cursors of the controls: the system's through LoadCursorW, and the class
// library's own drag cursors made from monochrome masks.
#include "platform/vcl/vcl_controls.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace Vcl {

namespace {

constexpr int kSize = 32;
constexpr int kRowBytes = kSize / 8; // 1-bit rows, word aligned at 32 pixels

// A 32 x 32 cursor of AND and XOR masks (AND 0, XOR 0: black; AND 0, XOR 1: white;
// AND 1, XOR 0: see-through), drawn by `ink` (0 none, 1 black, 2 white).
template <class Ink>
platform::HCURSOR MakeCursor(int hotX, int hotY, Ink ink)
{
    std::array<std::uint8_t, kRowBytes * kSize * 2> bits{};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int i = ink(x, y);
            const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
            std::uint8_t& andByte = bits[std::size_t(y * kRowBytes + x / 8)];
            std::uint8_t& xorByte = bits[std::size_t((kSize + y) * kRowBytes + x / 8)];
            if (i == 0)
                andByte |= bit;
            else if (i == 2)
                xorByte |= bit;
        }
    const platform::HBITMAP mask = platform::CreateBitmap(kSize, kSize * 2, 1, 1, bits.data());
    platform::ICONINFO info{};
    info.fIcon = 0;
    info.xHotspot = ::DWORD(hotX);
    info.yHotspot = ::DWORD(hotY);
    info.hbmMask = mask;
    const platform::HICON cursor = platform::CreateIconIndirect(&info);
    platform::DeleteObject(mask);
    return reinterpret_cast<platform::HCURSOR>(cursor);
}

// The arrow: a black outline filled white, tip at (0, 0).
int Arrow(int x, int y)
{
    if (y >= 16 || x > y)
        return 0;
    return (x == 0 || x == y || y == 15) ? 1 : 2;
}

// The arrow with a page below right of it.
int ArrowWithPage(int x, int y)
{
    if (const int a = Arrow(x, y))
        return a;
    if (x >= 14 && x < 28 && y >= 16 && y < 30)
        return (x == 14 || x == 27 || y == 16 || y == 29) ? 1 : 2;
    return 0;
}

// The arrow with two pages.
int ArrowWithPages(int x, int y)
{
    if (const int a = ArrowWithPage(x, y))
        return a;
    if (x >= 17 && x < 31 && y >= 13 && y < 27)
        return (x == 17 || x == 30 || y == 13 || y == 26) ? 1 : 2;
    return 0;
}

// The slashed circle, centred.
int SlashedCircle(int x, int y)
{
    const int dx = x - 15, dy = y - 15;
    const int d2 = dx * dx + dy * dy;
    if (d2 > 14 * 14)
        return 0;
    if (d2 >= 10 * 10 || std::abs(dx - dy) <= 2)
        return 1;
    return 2;
}

platform::HCURSOR System(std::uint16_t id)
{
    return platform::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(id)));
}

} // namespace

platform::HCURSOR CursorHandle(TCursor cursor)
{
    switch (cursor) {
    case crDrag: {
        static const platform::HCURSOR handle = MakeCursor(0, 0, ArrowWithPage);
        return handle;
    }
    case crMultiDrag: {
        static const platform::HCURSOR handle = MakeCursor(0, 0, ArrowWithPages);
        return handle;
    }
    case crNoDrop: {
        static const platform::HCURSOR handle = MakeCursor(15, 15, SlashedCircle);
        return handle;
    }
    case crNone:
        return nullptr;
    case crCross:
        return System(platform::IDC_CROSS);
    case crIBeam:
        return System(platform::IDC_IBEAM);
    case crSizeNESW:
        return System(platform::IDC_SIZENESW);
    case crSizeNS:
        return System(platform::IDC_SIZENS);
    case crSizeNWSE:
        return System(platform::IDC_SIZENWSE);
    case crSizeWE:
        return System(platform::IDC_SIZEWE);
    case crUpArrow:
        return System(platform::IDC_UPARROW);
    case crHourGlass:
        return System(platform::IDC_WAIT);
    case crSizeAll:
        return System(platform::IDC_SIZEALL);
    case crHandPoint:
        return System(platform::IDC_HAND);
    default:
        return System(platform::IDC_ARROW);
    }
}

} // namespace Vcl
