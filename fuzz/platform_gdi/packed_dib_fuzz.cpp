// A bitmap resource (a packed DIB) of any bytes, loaded through LoadImageA: every
// input either fails or gives a bitmap of the size its header states, whose pixels
// read back whole through GetDIBits.
#include "platform/gdi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The resource's bytes, in their own buffer: the loader may read only these.
    std::vector<std::uint8_t> bytes(data, data + size);
    const ResourceData resource[] = {{1, RT_BITMAP, bytes.data(), bytes.size()}};
    const ResourceRegistration registration(nullptr, 0, resource, 1, kLangIdNeutral);
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(PLATFORM_THIS_MODULE(),
                                                     reinterpret_cast<const char*>(std::uintptr_t(1)),
                                                     IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (!bitmap)
        return 0;
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes.data(), sizeof header); // a bitmap came of it: the header is there
    BITMAP bm{};
    Check(GetObjectW(bitmap, sizeof bm, &bm) == int(sizeof bm));
    Check(bm.bmWidth == header.biWidth);
    Check(bm.bmHeight == (header.biHeight < 0 ? -header.biHeight : header.biHeight));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(std::size_t(bm.bmWidth) * std::size_t(bm.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    Check(GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), pixels.data(), &info, DIB_RGB_COLORS) == bm.bmHeight);
    for (std::uint32_t p : pixels)
        Check((p >> 24) == 0);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return 0;
}
