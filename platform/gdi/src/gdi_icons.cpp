// The system icons: 32 x 32 pictures computed from their shapes at first use.
//
//   IDI_APPLICATION  a white window with a navy title bar, framed in black
//   IDI_HAND         a red disc with a white cross
//   IDI_QUESTION     a blue disc with a white "?"
//   IDI_EXCLAMATION  a yellow triangle framed in black with a black "!"
//   IDI_ASTERISK     a blue disc with a white "i"
//
// A disc holds the pixels whose centre lies within 15 of the picture's centre
// (16, 16); the glyphs are 5 x 7 cells scaled by 3 and centred on it. Pixels outside
// the shapes are transparent (mask 1, colour black).
#include "gdi_internal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

constexpr int kSize = 32;

struct Picture
{
    std::array<std::uint32_t, kSize * kSize> colour{}; // 0x00RRGGBB
    std::array<bool, kSize * kSize> opaque{};

    void Put(int x, int y, std::uint32_t rgb)
    {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return;
        colour[std::size_t(y * kSize + x)] = rgb;
        opaque[std::size_t(y * kSize + x)] = true;
    }
};

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF,
                        kNavy = 0x000080, kYellow = 0xFFFF00;

// 5 x 7 glyphs, a row a string, "#" set.
using Glyph = std::array<const char*, 7>;
constexpr Glyph kQuestion = {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "};
constexpr Glyph kBang = {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "};
constexpr Glyph kInfo = {"  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "};

void DrawGlyph(Picture& picture, const Glyph& glyph, int top, std::uint32_t rgb)
{
    constexpr int kScale = 3;
    const int left = (kSize - 5 * kScale) / 2 + 1;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
            if (glyph[std::size_t(row)][column] == '#')
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx)
                        picture.Put(left + column * kScale + dx, top + row * kScale + dy, rgb);
}

void DrawDisc(Picture& picture, std::uint32_t rgb)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres at (x + 0.5, y + 0.5), doubled to stay in integers.
            const int dx = 2 * x + 1 - kSize, dy = 2 * y + 1 - kSize;
            if (dx * dx + dy * dy <= 30 * 30)
                picture.Put(x, y, rgb);
        }
}

Picture Draw(std::uint16_t id)
{
    Picture picture;
    switch (id) {
    case IDI_APPLICATION:
        for (int y = 3; y < 29; ++y)
            for (int x = 2; x < 30; ++x) {
                const bool frame = x == 2 || x == 29 || y == 3 || y == 28;
                picture.Put(x, y, frame ? kBlack : y < 9 ? kNavy : kWhite);
            }
        break;
    case IDI_HAND:
        DrawDisc(picture, kRed);
        for (int i = 9; i < 23; ++i)
            for (int t = -1; t <= 1; ++t) {
                picture.Put(i + t, i, kWhite);
                picture.Put(kSize - 1 - i + t, i, kWhite);
            }
        break;
    case IDI_QUESTION:
        DrawDisc(picture, kBlue);
        DrawGlyph(picture, kQuestion, 6, kWhite);
        break;
    case IDI_EXCLAMATION:
        // Rows 2 to 29, widening by one pixel on each side every row from the apex.
        for (int y = 2; y < 30; ++y) {
            const int half = (y - 2) / 2 + 1;
            for (int x = 16 - half; x < 16 + half; ++x) {
                const bool frame = x == 16 - half || x == 16 + half - 1 || y == 29;
                picture.Put(x, y, frame ? kBlack : kYellow);
            }
        }
        DrawGlyph(picture, kBang, 8, kBlack);
        break;
    case IDI_ASTERISK:
        DrawDisc(picture, kBlue);
        DrawGlyph(picture, kInfo, 6, kWhite);
        break;
    default:
        break;
    }
    return picture;
}

HICON MakeIcon(const Picture& picture)
{
    std::array<std::uint8_t, kSize * kSize / 8> maskBits{};
    std::array<std::uint32_t, kSize * kSize> colourBits{};
    for (int i = 0; i < kSize * kSize; ++i) {
        if (picture.opaque[std::size_t(i)])
            colourBits[std::size_t(i)] = picture.colour[std::size_t(i)]; // blue, green, red, 0 in memory
        else
            maskBits[std::size_t(i / 8)] |= std::uint8_t(0x80 >> (i % 8));
    }
    ICONINFO info{};
    info.fIcon = 1;
    info.xHotspot = info.yHotspot = kSize / 2;
    info.hbmMask = CreateBitmap(kSize, kSize, 1, 1, maskBits.data());
    info.hbmColor = CreateBitmap(kSize, kSize, 1, 32, colourBits.data());
    const HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    if (auto object = gdi::FindAs<gdi::IconObj>(icon, gdi::Kind::Icon)) {
        object->shared = true;
        object->stock = true;
    }
    return icon;
}

} // namespace

HICON LoadIconW(HMODULE module, const char16_t* name)
{
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (module || id < IDI_APPLICATION || id > IDI_ASTERISK) {
        SetLastError(1814); // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    static std::mutex mutex;
    static auto* shared = new std::unordered_map<std::uint16_t, HICON>; // outlives static destructors
    std::lock_guard lock(mutex);
    HICON& icon = (*shared)[std::uint16_t(id)];
    if (!icon)
        icon = MakeIcon(Draw(std::uint16_t(id)));
    return icon;
}

HICON LoadIconA(HMODULE module, const char* name)
{
    return LoadIconW(module, reinterpret_cast<const char16_t*>(name));
}

} // namespace platform
