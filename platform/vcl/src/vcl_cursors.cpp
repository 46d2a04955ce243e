// The cursors of the controls: the system's through LoadCursorW, and the class
// library's own drag cursors made from monochrome masks compiled in as bitmap
// resources of the module.
#include "platform/vcl/vcl_controls.h"
#include "vcl_graphics.h"
#include "vcl_resources.h"

#include <platform/resources.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace Vcl {

namespace {

constexpr int kSize = 32;
constexpr int kRowBytes = kSize / 8;             // 1-bit rows, word aligned at 32 pixels
constexpr std::size_t kHeaderBytes = 40 + 2 * 4; // BITMAPINFOHEADER and two colours
constexpr std::size_t kDibBytes = kHeaderBytes + std::size_t(kRowBytes * kSize * 2);

constexpr int Abs(int v)
{
    return v < 0 ? -v : v;
}

// The shapes, by pixel: 0 see-through, 1 black, 2 white.
// The arrow: a black outline filled white, tip at (0, 0).
constexpr int Arrow(int x, int y)
{
    if (y >= 16 || x > y)
        return 0;
    return (x == 0 || x == y || y == 15) ? 1 : 2;
}

// The arrow with a page below right of it.
constexpr int ArrowWithPage(int x, int y)
{
    if (const int a = Arrow(x, y))
        return a;
    if (x >= 14 && x < 28 && y >= 16 && y < 30)
        return (x == 14 || x == 27 || y == 16 || y == 29) ? 1 : 2;
    return 0;
}

// The arrow with two pages.
constexpr int ArrowWithPages(int x, int y)
{
    if (const int a = ArrowWithPage(x, y))
        return a;
    if (x >= 17 && x < 31 && y >= 13 && y < 27)
        return (x == 17 || x == 30 || y == 13 || y == 26) ? 1 : 2;
    return 0;
}

// The slashed circle, centred.
constexpr int SlashedCircle(int x, int y)
{
    const int dx = x - 15, dy = y - 15;
    const int d2 = dx * dx + dy * dy;
    if (d2 > 14 * 14)
        return 0;
    if (d2 >= 10 * 10 || Abs(dx - dy) <= 2)
        return 1;
    return 2;
}

// A cursor's monochrome bitmap as a bitmap resource holds it: a bottom-up 1-bit DIB
// of 32 x 64, the AND mask above the XOR mask (AND 0, XOR 0: black; AND 0, XOR 1:
// white; AND 1, XOR 0: see-through).
template <int (*Ink)(int, int)>
constexpr std::array<std::uint8_t, kDibBytes> MaskDib()
{
    std::array<std::uint8_t, kDibBytes> b{};
    const auto put32 = [&b](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            b[at + i] = std::uint8_t(v >> (8 * i));
    };
    put32(0, 40);                 // biSize
    put32(4, kSize);              // biWidth
    put32(8, kSize * 2);          // biHeight: bottom-up
    b[12] = 1;                    // biPlanes
    b[14] = 1;                    // biBitCount
    put32(32, 2);                 // biClrUsed
    b[44] = b[45] = b[46] = 0xFF; // colour 1 white, colour 0 black
    for (int row = 0; row < kSize * 2; ++row) {
        const int y = row % kSize;
        const bool andMask = row < kSize;
        // The image's top row is the DIB's last.
        const std::size_t line = kHeaderBytes + std::size_t((kSize * 2 - 1 - row) * kRowBytes);
        for (int x = 0; x < kSize; ++x) {
            const int ink = Ink(x, y);
            if (andMask ? ink == 0 : ink == 2)
                b[line + std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return b;
}

constexpr auto kDragDib = MaskDib<ArrowWithPage>();
constexpr auto kMultiDragDib = MaskDib<ArrowWithPages>();
constexpr auto kNoDropDib = MaskDib<SlashedCircle>();

constexpr platform::ResourceData kData[] = {
    {Private::IDB_DRAG_CURSOR, platform::RT_BITMAP, kDragDib.data(), kDragDib.size()},
    {Private::IDB_MULTIDRAG_CURSOR, platform::RT_BITMAP, kMultiDragDib.data(), kMultiDragDib.size()},
    {Private::IDB_NODROP_CURSOR, platform::RT_BITMAP, kNoDropDib.data(), kNoDropDib.size()},
};
const platform::ResourceRegistration kResources(nullptr, 0, kData, std::size(kData),
                                                platform::kLangIdEnglish);

// A cursor of the module's mask bitmap; null when it cannot be made.
platform::HCURSOR MakeCursor(std::uint32_t id, int hotX, int hotY)
{
    const auto mask = static_cast<platform::HBITMAP>(
        platform::LoadImageW(PLATFORM_THIS_MODULE(), reinterpret_cast<const char16_t*>(std::uintptr_t(id)),
                             platform::IMAGE_BITMAP, 0, 0, platform::LR_DEFAULTCOLOR));
    if (!mask)
        return nullptr;
    platform::ICONINFO info{};
    info.fIcon = 0;
    info.xHotspot = ::DWORD(hotX);
    info.yHotspot = ::DWORD(hotY);
    info.hbmMask = mask;
    const platform::HICON cursor = platform::CreateIconIndirect(&info);
    platform::DeleteObject(mask);
    return reinterpret_cast<platform::HCURSOR>(cursor);
}

platform::HCURSOR System(std::uint16_t id)
{
    return platform::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(id)));
}

// In the class library's order; crSize shares crSizeAll's value and, coming after it,
// is only ever read.
constexpr TIdentMapEntry kCursors[] = {
    {crDefault, "crDefault"},
    {crArrow, "crArrow"},
    {crCross, "crCross"},
    {crIBeam, "crIBeam"},
    {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},
    {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},
    {crHourGlass, "crHourGlass"},
    {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},
    {crHSplit, "crHSplit"},
    {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},
    {crNo, "crNo"},
    {crAppStart, "crAppStart"},
    {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
    {crSize, "crSize"},
    {crNone, "crNone"},
};

// The identifiers reach the filer when the stand-in is loaded.
struct Registration
{
    Registration() { RegisterIntegerConsts(&kTCursorTypeInfo, &IdentToCursor, &CursorToIdent); }
};
const Registration kRegistration;

} // namespace

bool CursorToIdent(std::int32_t cursor, AnsiString& ident)
{
    return IntToIdent(cursor, ident, kCursors);
}

bool IdentToCursor(const AnsiString& ident, std::int32_t& cursor)
{
    return IdentToInt(ident, cursor, kCursors);
}

AnsiString CursorToString(TCursor cursor)
{
    return Private::IdentOrNumber(cursor, kCursors, "%d");
}

TCursor StringToCursor(const AnsiString& text)
{
    return TCursor(Private::IdentOrInteger(text, kCursors, INT16_MIN, INT16_MAX));
}

void GetCursorValues(TGetStrProc proc)
{
    for (const TIdentMapEntry& entry : kCursors)
        proc(AnsiString(entry.Name));
}

platform::HCURSOR CursorHandle(TCursor cursor)
{
    switch (cursor) {
    case crDrag: {
        static const platform::HCURSOR handle = MakeCursor(Private::IDB_DRAG_CURSOR, 0, 0);
        return handle;
    }
    case crMultiDrag: {
        static const platform::HCURSOR handle = MakeCursor(Private::IDB_MULTIDRAG_CURSOR, 0, 0);
        return handle;
    }
    case crNoDrop: {
        static const platform::HCURSOR handle = MakeCursor(Private::IDB_NODROP_CURSOR, 15, 15);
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
    // The class library draws its own split and database cursors; until those are
    // made, the system's nearest shapes stand in.
    case crHSplit:
        return System(platform::IDC_SIZEWE);
    case crVSplit:
        return System(platform::IDC_SIZENS);
    case crSQLWait:
        return System(platform::IDC_WAIT);
    case crNo:
        return System(platform::IDC_NO);
    case crAppStart:
        return System(platform::IDC_APPSTARTING);
    case crHelp:
        return System(platform::IDC_HELP);
    default:
        return System(platform::IDC_ARROW);
    }
}

} // namespace Vcl
