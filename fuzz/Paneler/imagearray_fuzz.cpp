// Image strips from outside, read through ImageArray::ReadFrom: every input either
// raises an error or gives an array whose width fits its strip, whose images can be
// drawn, and which is written in a form that reads back to an equal array.
#include <Paneler_Canvas.h>
#include <Paneler_ImageArray.h>

#include <Faulter_Exceptions.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Streams::MemBinaryReadStream stream(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Paneler::ImageArray array;
    try {
        array.ReadFrom(stream);
    } catch (const Faulter::InformativeException&) {
        Check(array.GetBitmap().IsEmpty());
        return 0;
    }
    const Paneler::Bitmap& strip = array.GetBitmap();
    if (!strip.IsEmpty()) {
        Check(array.GetWidth() >= 1 && array.GetWidth() <= strip.GetWidth());
        Check(array.GetCount() * array.GetWidth() <= strip.GetWidth());
        Paneler::Bitmap image;
        array.GetImage(array.GetCount() - 1, image);
        Check(image.GetWidth() == array.GetWidth() && image.GetHeight() == strip.GetHeight());
    } else {
        Check(array.GetCount() == 0);
    }

    Streams::DynamicMemBinaryWriteStream written;
    array.WriteTo(written);
    Streams::MemBinaryReadStream again(written.GetData(), written.GetByteSize());
    Paneler::ImageArray back;
    back.ReadFrom(again);
    Check(again.AtEnd());
    Check(back.BinaryEqual(array));
    return 0;
}
