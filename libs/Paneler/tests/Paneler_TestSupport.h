// Blocks as the Paneler tests fill and compare them.
#pragma once

#include "Paneler_GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace PanelerTest {

// `memory` becomes an owned block holding `bytes`.
inline void Fill(Paneler::GlobalMemory& memory, const std::string& bytes)
{
    ASSERT_TRUE(memory.Alloc(Paneler::kClipboardBlockFlags, bytes.size()));
    const Paneler::GlobalMemoryLock lock(memory);
    if (!bytes.empty())
        std::memcpy(lock.Get(), bytes.data(), bytes.size());
}

inline std::string Bytes(const Paneler::GlobalMemory& memory)
{
    const Paneler::GlobalMemoryLock lock(memory);
    return memory.IsEmpty() ? std::string() : std::string(lock.As<const char>(), memory.GetSize());
}

} // namespace PanelerTest

#include "Paneler_Bitmap.h"
#include "Paneler_Canvas.h"

#include <cstdint>
#include <vector>

namespace PanelerTest {

// 0x00RRGGBB of a colour.
constexpr std::uint32_t Px(platform::COLORREF c)
{
    return (std::uint32_t(platform::GetRValue(c)) << 16) | (std::uint32_t(platform::GetGValue(c)) << 8) |
           platform::GetBValue(c);
}
constexpr std::uint32_t Grey(int v)
{
    return (std::uint32_t(v) << 16) | (std::uint32_t(v) << 8) | std::uint32_t(v);
}

// The pixels of any bitmap through GetDIBits at 32 bits (0x00RRGGBB, top row first).
inline std::vector<std::uint32_t> Pixels(platform::HBITMAP bitmap, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    platform::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    Paneler::Canvas screen;
    screen.GetDC(nullptr);
    platform::GetDIBits(screen.GetHandle(), bitmap, 0, UINT(height), out.data(), &info,
                        platform::DIB_RGB_COLORS);
    for (auto& p : out)
        p &= 0xFFFFFF;
    return out;
}

// A canvas on a memory device context holding a 32-bit bitmap filled with `fill`.
struct MemCanvas
{
    MemCanvas(int w, int h, platform::COLORREF fill = platform::RGB(255, 255, 255)) : width(w), height(h)
    {
        canvas.CreateMemDC();
        bitmap.CreateMemBitmap(w, h);
        previous = platform::SelectObject(canvas.GetHandle(), bitmap.GetHandle());
        canvas.FillRect(Paneler::Rect(0, 0, w, h), Paneler::Color(fill));
    }
    ~MemCanvas() { Deselect(); }
    // The bitmap leaves the device context (a bitmap is selected into one at a time).
    void Deselect()
    {
        if (previous)
            platform::SelectObject(canvas.GetHandle(), previous);
        previous = nullptr;
    }
    MemCanvas(const MemCanvas&) = delete;
    MemCanvas& operator=(const MemCanvas&) = delete;

    std::vector<std::uint32_t> Pixels() const
    {
        return PanelerTest::Pixels(bitmap.GetHandle(), width, height);
    }
    std::uint32_t At(int x, int y) const { return Pixels()[std::size_t(y * width + x)]; }

    int width, height;
    Paneler::Canvas canvas;
    Paneler::Bitmap bitmap;
    platform::HGDIOBJ previous = nullptr;
};

// Whether the handle still names an object of the system.
inline bool Alive(platform::HGDIOBJ handle)
{
    return platform::GetObjectType(handle) != 0;
}

} // namespace PanelerTest
