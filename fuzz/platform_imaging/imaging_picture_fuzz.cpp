// Outside bytes through the kit's picture readers, the reader chosen by the first
// byte (0 JPEG, 1 PNG, 2 GIF, 3 TIFF), the rest the file. Only EInvalidGraphic may
// leave a reader; a file that loads writes back the bytes it read, and one that
// decodes gives pixels of the size its header stated, within the limits.
#include <platform/imaging/graphics.h>
#include <platform/vcl/classes.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Vcl;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

std::unique_ptr<Imaging::TFileImage> Make(std::uint8_t kind)
{
    switch (kind % 4) {
    case 0:
        return std::make_unique<Imaging::TJPEGImage>();
    case 1:
        return std::make_unique<Imaging::TPNGImage>();
    case 2:
        return std::make_unique<Imaging::TGIFImage>();
    default:
        return std::make_unique<Imaging::TTIFFImage>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::unique_ptr<Imaging::TFileImage> image = Make(data[0]);
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    TMemoryStream in;
    if (!file.empty())
        in.WriteBuffer(file.data(), static_cast<std::int32_t>(file.size()));
    in.SetPosition(0);
    try {
        image->LoadFromStream(&in);
    } catch (const EInvalidGraphic&) {
        Check(image->Empty()); // refused: nothing taken
        return 0;
    }
    Check(std::string(image->FileData().begin(), image->FileData().end()) == file);
    const int width = image->Width(), height = image->Height();
    Check(image->Empty() || (width > 0 && height > 0 && width <= 32768 && height <= 32768));
    try {
        image->Decode();
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (TBitmap* bitmap = image->Bitmap()) {
        Check(bitmap->Width() == image->Width() && bitmap->Height() == image->Height());
        Check(image->Mask().empty() ||
              image->Mask().size() == std::size_t(bitmap->Width()) * std::size_t(bitmap->Height()));
    }
    TMemoryStream out;
    image->SaveToStream(&out);
    Check(std::string(static_cast<const char*>(out.Memory()), std::size_t(out.Size())) == file);
    return 0;
}
