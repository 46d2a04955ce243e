// An image list's stream data of any bytes, read with ImageList_Read: every input
// either fails or gives a list whose every image draws, and whose written form reads
// back into a list that writes the same bytes again.
#include <platform/comctl.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string Written(HIMAGELIST list)
{
    IStream* stream = SHCreateMemStream(nullptr, 0);
    Check(ImageList_Write(list, stream));
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(std::size_t(stat.cbSize.QuadPart), '\0');
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    ULONG done = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &done);
    stream->Release();
    return bytes;
}

HIMAGELIST Read(const std::uint8_t* data, std::size_t size)
{
    IStream* stream = SHCreateMemStream(data, UINT(size));
    HIMAGELIST list = ImageList_Read(stream);
    stream->Release();
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HIMAGELIST list = Read(data, size);
    if (!list)
        return 0;
    int cx = 0, cy = 0;
    Check(ImageList_GetIconSize(list, &cx, &cy) && cx >= 1 && cx <= 256 && cy >= 1 && cy <= 256);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateBitmap(cx, cy, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, surface);
    for (int i = 0; i < ImageList_GetImageCount(list); ++i)
        Check(ImageList_Draw(list, i, dc, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)));
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    const std::string once = Written(list);
    HIMAGELIST again = Read(reinterpret_cast<const std::uint8_t*>(once.data()), once.size());
    Check(again != nullptr);
    Check(Written(again) == once);
    ImageList_Destroy(again);
    ImageList_Destroy(list);
    return 0;
}
