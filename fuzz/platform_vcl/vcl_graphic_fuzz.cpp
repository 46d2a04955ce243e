// Outside bytes through the readers of the graphics unit, chosen by the first byte:
// 0 a bitmap file, 1 an icon file, 2 a picture's "Data" property (a class name and
// the graphic's data). Only the class library's own errors may leave a reader, a bitmap
// that reads is of the size its file states and writes a file that reads back to the
// same pixels, and an icon writes back the bytes it read (nothing: an empty one).
#include <platform/vcl/classes.h>
#include <platform/vcl/graphics.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Vcl;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string Saved(TGraphic& graphic)
{
    TMemoryStream stream;
    graphic.SaveToStream(&stream);
    return std::string(static_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

std::vector<std::uint32_t> Pixels(TBitmap& bitmap)
{
    std::vector<std::uint32_t> out(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()));
    platform::BITMAPINFO info{};
    info.bmiHeader = {sizeof(platform::BITMAPINFOHEADER),
                      bitmap.Width(),
                      -bitmap.Height(),
                      1,
                      32,
                      platform::BI_RGB,
                      0,
                      0,
                      0,
                      0,
                      0};
    platform::HDC screen = platform::GetDC(nullptr);
    platform::GetDIBits(screen, bitmap.Handle(), 0, std::uint32_t(bitmap.Height()), out.data(), &info,
                        platform::DIB_RGB_COLORS);
    platform::ReleaseDC(nullptr, screen);
    return out;
}

void CheckBitmap(TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    const std::string file = Saved(bitmap);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<std::int32_t>(file.size()));
    stream.SetPosition(0);
    TOwnedPtr<TBitmap> again = CreateOwned<TBitmap>();
    again->LoadFromStream(&stream);
    Check(again->Width() == bitmap.Width() && again->Height() == bitmap.Height());
    Check(Pixels(*again) == Pixels(bitmap));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TMemoryStream stream;
    stream.WriteBuffer(data + 1, static_cast<std::int32_t>(size - 1));
    stream.SetPosition(0);
    try {
        switch (data[0]) {
        case 0: {
            TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
            bitmap->LoadFromStream(&stream);
            CheckBitmap(*bitmap);
            break;
        }
        case 1: {
            TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
            icon->LoadFromStream(&stream);
            Check(icon->Empty() == (size == 1));
            Check(icon->Empty() || (icon->Width() > 0 && icon->Height() > 0));
            Check(Saved(*icon) == std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            break;
        }
        case 2: {
            // The property as a form file holds it, read as the reader reads one.
            TMemoryStream property;
            {
                TWriter writer(&property);
                writer.WriteStr("Data");
                writer.WriteValue(vaBinary);
                const auto length = static_cast<std::uint32_t>(size - 1);
                writer.Write(&length, 4);
                writer.Write(data + 1, static_cast<std::int32_t>(size - 1));
            }
            property.SetPosition(0);
            TPicture picture;
            TReader reader(&property);
            reader.ReadProperty(&picture);
            if (auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic()))
                CheckBitmap(*bitmap);
            break;
        }
        default:
            break;
        }
    } catch (const Vcl::Exception&) {
    }
    return 0;
}
