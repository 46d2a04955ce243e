// The image list object behind a handle, shared by the list's units.
#pragma once

#include "platform/comctl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::comctl {

// Pixels are 0x00RRGGBB words of the image strip, top row first; a mask bit is 1
// where the image is transparent (bit 7 of a byte the leftmost pixel, as a 1-bit DIB).
struct ImageList
{
    ~ImageList();

    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 1;
    int count = 0;
    int capacity = 0;
    COLORREF bk = CLR_NONE;
    int overlays[4] = {-1, -1, -1, -1};

    HBITMAP image = nullptr; // top-down 32-bit DIB section, capacity * cx wide
    std::uint32_t* bits = nullptr;
    // Counts the changes of the strips' pixels made here; `exposed` once the strips'
    // handles were handed out, through which they may change unseen.
    std::uint64_t generation = 0;
    bool exposed = false;
    HBITMAP mask = nullptr; // top-down 1-bit DIB section of black and white, with ILC_MASK
    std::uint8_t* maskBits = nullptr;
    std::size_t maskStride = 0;

    // A cx x cy 32-bit surface in a memory DC, made on the first draw.
    HDC scratchDc = nullptr;
    HBITMAP scratch = nullptr;
    HGDIOBJ scratchOld = nullptr;
    std::uint32_t* scratchBits = nullptr;
    // What the scratch surface holds: the last draw's result, with its arguments, the
    // generation and a copy of the pixels and mask bytes it was made from, so that
    // drawing the same again (a menu's or a tree's icons) is one blit. Once the strips
    // are exposed the copy is compared as well: they may be drawn on unseen.
    struct Drawn
    {
        bool valid = false;
        int index = 0, overlay = 0, w = 0, h = 0;
        UINT style = 0;
        COLORREF bk = 0, fg = 0;
        bool holes = false;
        std::uint32_t key = 0;
        std::uint64_t generation = 0;
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> mask;
    } drawn;

    bool Masked() const { return (flags & ILC_MASK) != 0; }
    std::size_t Stride() const { return std::size_t(capacity) * std::size_t(cx); }
    // Pixel reads; PixelRef and SetTransparent write, and count the change.
    const std::uint32_t& Pixel(int i, int x, int y) const
    {
        return bits[std::size_t(y) * Stride() + std::size_t(i * cx + x)];
    }
    std::uint32_t& PixelRef(int i, int x, int y)
    {
        ++generation;
        return bits[std::size_t(y) * Stride() + std::size_t(i * cx + x)];
    }
    bool Transparent(int i, int x, int y) const;
    void SetTransparent(int i, int x, int y, bool value);

    // Room for `n` images (the strips made again, the images kept); false when out
    // of memory (error 8), with the list as it was.
    bool Reserve(int n);
    // Makes room for `more` images at the end, growing by `grow` at least.
    bool Make(int more);
    // Copies image `from` of `src` over image `to` of this list (same cell size).
    void CopyImage(int to, const ImageList& src, int from);
};

// The live list of a handle; null (error 87) for a destroyed or unknown one.
ImageList* Find(HIMAGELIST himl);
// Takes the list into the table and answers its new handle.
HIMAGELIST Insert(std::unique_ptr<ImageList> list);
// Makes a list as ImageList_Create does (null with the last error set).
std::unique_ptr<ImageList> Make(int cx, int cy, UINT flags, int initial, int grow);

} // namespace platform::comctl
