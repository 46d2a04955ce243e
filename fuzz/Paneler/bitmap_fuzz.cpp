// Bitmap files and packed DIBs from outside, read through Bitmap::ReadFrom and
// DIB::ReadFrom: every input either raises an error or gives a bitmap, and a bitmap
// read in is written in a form that reads back whole to a bitmap of its size. (The
// pixels need not survive: masks of any bits are taken, and what they do not hold
// is lost.)
//
// Input: one byte choosing the reader (even: the bitmap file form, odd: a packed
// DIB), then the data.
#include <Paneler_Bitmap.h>

#include <Faulter_Exceptions.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void RoundTrip(const Paneler::Bitmap& bitmap)
{
    Streams::DynamicMemBinaryWriteStream written;
    bitmap.WriteTo(written);
    if (bitmap.IsEmpty()) {
        Check(written.GetByteSize() == 0);
        return;
    }
    Streams::MemBinaryReadStream again(written.GetData(), written.GetByteSize());
    Paneler::Bitmap back;
    back.ReadFrom(again);
    Check(again.AtEnd());
    Check(back.IsDIB() && back.GetWidth() == bitmap.GetWidth() && back.GetHeight() == bitmap.GetHeight());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool packed = data[0] & 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int count = static_cast<int>(size - 1);
    Streams::MemBinaryReadStream stream(bytes, count);
    Paneler::Bitmap bitmap;
    try {
        if (packed) {
            Paneler::DIB dib;
            dib.ReadFrom(stream);
            Check(dib.IsEmpty() || dib.GetDIBSize() <= static_cast<DWORD>(count));
            bitmap.CreateDIB(dib);
        } else {
            bitmap.ReadFrom(stream);
        }
    } catch (const Faulter::InformativeException&) {
        return 0;
    }
    RoundTrip(bitmap);
    return 0;
}
