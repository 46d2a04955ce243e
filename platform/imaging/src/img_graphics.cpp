/*
 * Keeps a picture as the bytes of its file and turns them into pixels when these are first needed.
 * Loading from a stream, reading form data and clearing go through Take_, which checks the image's
 * size information before it changes a field; Assign copies the state of a picture of the same
 * class directly. Decode fills a bitmap and an optional transparency mask and remembers a refusal,
 * so Bitmap, Mask, Transparent and Draw can all call it first. Saving writes the kept bytes,
 * without encoding again. RegisterImageFormats connects the concrete classes with their file
 * extensions in TPicture.
 */
#include "platform/imaging/graphics.h"

#include "img_reader.h"
#include "img_resources.h"

#include <platform/vcl/vcl_filestreams.h>

#include <cstring>
#include <limits>

namespace Imaging {

using Vcl::AnsiString;
using Vcl::TClass;
using Vcl::TClassInfo;

namespace {

// Only a file stream has a name to report. For other streams the empty result makes Refuse choose
// the message that names the format instead of the file.
AnsiString NameOf(Vcl::TStream* stream)
{
    if (auto* file = dynamic_cast<Vcl::TFileStream*>(stream)) {
        const Vcl::WideString& name = file->FileName();
        return Vcl::WindowTextToAnsi(std::u16string_view(name.c_str(), std::size_t(name.Length())));
    }
    return AnsiString();
}

// The first call raises, so the second is reached only when there is a file name. Callers rely on
// this not returning and need no code after it.
[[noreturn]] void Refuse(const char* formatName, const AnsiString& fileName)
{
    if (fileName.IsEmpty())
        Private::ErrRes<Vcl::EInvalidGraphic>(Private::IDS_INVALID_IMAGE_DATA, formatName);
    Private::ErrRes<Vcl::EInvalidGraphic>(Private::IDS_INVALID_IMAGE_FILE, fileName);
}

std::vector<std::uint8_t> ReadRest(Vcl::TStream* stream, std::int64_t size, const char* formatName,
                                   const AnsiString& fileName)
{
    // Nothing left to read gives an empty vector, which Take_ accepts as a cleared picture and not
    // as an error.
    if (size <= 0)
        return {};
    // ReadBuffer takes a 32-bit count, so more than 2147483647 bytes are refused before memory is
    // allocated and before the cast below could cut the number.
    if (size > std::numeric_limits<std::int32_t>::max())
        Refuse(formatName, fileName);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream->ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
    return bytes;
}

} // namespace

// ---- TFileImage ----------------------------------------------------------------------

TFileImage::TFileImage() = default;
TFileImage::~TFileImage() = default;

TClass TFileImage::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TFileImage", &Vcl::TGraphic::ClassInfo};
    return &kClass;
}

TClass TFileImage::ClassType() const
{
    return ClassInfo();
}

// Null clears the picture, a source of the same class is copied field by field, and any other
// source is left to the base class.
void TFileImage::Assign(Vcl::TPersistent* source)
{
    if (!source) {
        Take_({}, AnsiString());
        return;
    }
    auto* other = dynamic_cast<TFileImage*>(source);
    // The cast alone would let a TPNGImage into a TJPEGImage, as both are TFileImage; its bytes
    // would then go to the wrong reader. Hence the classes have to be equal.
    if (!other || other->ClassType() != ClassType()) {
        Vcl::TGraphic::Assign(source);
        return;
    }
    // Without this, the reset of m_bitmap below would destroy the very bitmap that is to be
    // copied.
    if (other == this)
        return;
    m_file = other->m_file;
    m_name = other->m_name;
    m_width = other->m_width;
    m_height = other->m_height;
    // Decoded pixels come along: a copy is not decoded again.
    m_decoded = other->m_decoded;
    m_failed = other->m_failed;
    m_bitmap.reset();
    if (other->m_bitmap) {
        // The copy gets a TBitmap object of its own, because each picture owns its bitmap and
        // destroys it.
        m_bitmap = Vcl::CreateOwned<Vcl::TBitmap>();
        m_bitmap->Assign(other->m_bitmap.get());
    }
    m_mask = other->m_mask;
    Changed(this);
}

void TFileImage::SetWidth(int)
{
    // The size follows from the file's contents, so setting it raises an error. SetHeight comes
    // here too, and the value passed is ignored.
    Private::ErrRes<Vcl::EInvalidGraphicOperation>(Private::IDS_CHANGE_IMAGE_SIZE, FormatName());
}

void TFileImage::SetHeight(int)
{
    SetWidth(0);
}

void TFileImage::Invalid_() const
{
    Refuse(FormatName(), m_name);
}

// All checks that can refuse the bytes come before the first field is set, so a refused file
// leaves the earlier picture whole. Empty bytes skip the check and give a picture of 0 x 0.
void TFileImage::Take_(std::vector<std::uint8_t> file, const AnsiString& name)
{
    int width = 0, height = 0;
    if (!file.empty()) {
        // Only the size is read here. Bytes that pass can still be refused later, when Decode
        // reads the pixels.
        switch (Private::ReadImageSize(file.data(), file.size(), ReaderName(), width, height)) {
        case Private::ReadResult::ok:
            break;
        case Private::ReadResult::noReader:
            Private::ErrRes<Vcl::EInvalidGraphic>(Private::IDS_NO_TIFF_READER);
        case Private::ReadResult::invalid:
            Refuse(FormatName(), name);
        }
    }
    m_file = std::move(file);
    m_name = name;
    m_width = width;
    m_height = height;
    // Both flags go back together with the pixels: new bytes get their own attempt at decoding,
    // even after the earlier ones had failed.
    m_decoded = false;
    m_failed = false;
    m_bitmap.reset();
    m_mask.clear();
    // Told last, so a listener that asks for the size or the pixels meets the new state complete.
    Changed(this);
}

void TFileImage::LoadFromStream(Vcl::TStream* stream)
{
    const AnsiString name = NameOf(stream);
    // Takes everything from the current position to the end: at position 100 of a 500-byte stream,
    // 400 bytes. A picture followed by other data needs ReadData, which knows its length.
    Take_(ReadRest(stream, stream->Size() - stream->Position(), FormatName(), name), name);
}

void TFileImage::SaveToStream(Vcl::TStream* stream)
{
    if (!m_file.empty())
        stream->WriteBuffer(m_file.data(), static_cast<std::int32_t>(m_file.size()));
}

// Reads what WriteData wrote: a 4-byte length and then that many bytes, so other data may follow
// in the stream.
void TFileImage::ReadData(Vcl::TStream* stream)
{
    std::int32_t size = 0;
    stream->ReadBuffer(&size, 4);
    const std::int64_t rest = stream->Size() - stream->Position();
    // The length is compared with what the stream still holds before memory is allocated for it: a
    // length of 1000 with 200 bytes left is refused.
    if (size < 0 || size > rest)
        Invalid_();
    Take_(ReadRest(stream, size, FormatName(), AnsiString()), AnsiString());
}

void TFileImage::WriteData(Vcl::TStream* stream)
{
    // An empty picture is written as the length 0 alone, which ReadData turns back into an empty
    // picture.
    const auto size = static_cast<std::int32_t>(m_file.size());
    stream->WriteBuffer(&size, 4);
    SaveToStream(stream);
}

void TFileImage::Decode()
{
    if (m_file.empty())
        return;
    if (m_decoded) {
        // The refusal is raised again from the flag, so repeated paints of a broken file do not
        // decode it each time.
        if (m_failed)
            Invalid_();
        return;
    }
    m_decoded = true;
    // Straight into the DIB section that keeps the pixels.
    struct Sink final : Private::ImageSink
    {
        // Start creates the bitmap that Row and Contiguous use, so it has to be called before
        // them.
        Vcl::TOwnedPtr<Vcl::TBitmap> bitmap;
        void Start(int width, int height) override
        {
            bitmap = Vcl::CreateOwned<Vcl::TBitmap>();
            bitmap->SetSize(width, height);
        }
        std::uint32_t* Row(int y) override { return static_cast<std::uint32_t*>(bitmap->ScanLine(y)); }
        std::uint32_t* Contiguous() override
        {
            // Gives the first pixel if the rows follow one another downwards without gaps,
            // otherwise null. With 4 x 3 pixels, row 2 has to begin 8 pixels after row 0; a bitmap
            // stored bottom-up has it before row 0 and fails the test.
            const int height = bitmap->Height();
            std::uint32_t* first = Row(0);
            return height < 2 ||
                           Row(height - 1) == first + std::size_t(height - 1) * std::size_t(bitmap->Width())
                       ? first
                       : nullptr;
        }
    } sink;
    const Private::ReadResult result = Private::DecodeImage(m_file.data(), m_file.size(), ReaderName(), sink);
    if (result == Private::ReadResult::noReader) {
        // A missing reader says nothing about the file, so the attempt is not counted and a later
        // call tries again.
        m_decoded = false;
        Private::ErrRes<Vcl::EInvalidGraphic>(Private::IDS_NO_TIFF_READER);
    }
    if (result != Private::ReadResult::ok) {
        m_failed = true;
        Invalid_();
    }
    // Taken over only after success, so pixels of a half-decoded file do not reach the picture.
    m_bitmap = std::move(sink.bitmap);
    m_mask = std::move(sink.mask);
    // The size drawn is the size decoded, should a header have said otherwise.
    m_width = m_bitmap->Width();
    m_height = m_bitmap->Height();
}

Vcl::TBitmap* TFileImage::Bitmap()
{
    Decode();
    return m_bitmap.get();
}

const std::vector<std::uint8_t>& TFileImage::Mask()
{
    // An empty mask means that the whole picture is opaque. Otherwise there is one byte for each
    // pixel, row by row, and a nonzero byte marks a transparent pixel.
    Decode();
    return m_mask;
}

bool TFileImage::Transparent()
{
    try {
        Decode();
    } catch (const Vcl::EInvalidGraphic&) {
        // Asking about transparency does not raise for a broken file; it counts as opaque.
        return false;
    }
    return !m_mask.empty();
}

void TFileImage::Draw(Vcl::TCanvas* canvas, const Vcl::TRect& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (m_file.empty() || width <= 0 || height <= 0)
        return;
    try {
        Decode();
    } catch (const Vcl::EInvalidGraphic&) {
        return; // a picture that does not decode draws nothing; loading it said why
    }
    if (!m_bitmap)
        return;
    platform::HDC dc = canvas->Handle();
    platform::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_width;
    // The negative height tells GDI that the rows run from the top down.
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = platform::BI_RGB;
    const void* pixels = m_bitmap->ScanLine(0);
    if (m_mask.empty()) {
        platform::StretchDIBits(dc, rect.left, rect.top, width, height, 0, 0, m_width, m_height, pixels,
                                &info, platform::DIB_RGB_COLORS, platform::SRCCOPY);
        return;
    }
    // The destination ANDed with the mask (white where transparent), then the
    // pixels (black where transparent) ORed in: both through the same nearest-pixel
    // rule, so the two line up.
    std::vector<std::uint32_t> andMask(m_mask.size()), colour(m_mask.size());
    const auto* bits = static_cast<const std::uint32_t*>(pixels);
    // For a transparent pixel the destination is ANDed with white and ORed with 0, so it stays.
    // For an opaque one it is ANDed with 0 and ORed with the colour, which replaces it.
    for (std::size_t i = 0; i < m_mask.size(); ++i) {
        andMask[i] = m_mask[i] ? 0x00FFFFFFu : 0u;
        colour[i] = m_mask[i] ? 0u : bits[i];
    }
    // This has to come before the OR: the other way round, the AND would wipe out the opaque
    // pixels just drawn.
    platform::StretchDIBits(dc, rect.left, rect.top, width, height, 0, 0, m_width, m_height, andMask.data(),
                            &info, platform::DIB_RGB_COLORS, platform::SRCAND);
    platform::StretchDIBits(dc, rect.left, rect.top, width, height, 0, 0, m_width, m_height, colour.data(),
                            &info, platform::DIB_RGB_COLORS, platform::SRCPAINT);
}

// ---- the four formats ----------------------------------------------------------------

#define IMAGING_GRAPHIC_CLASS(Class)                                                                         \
    TClass Class::ClassInfo()                                                                                \
    {                                                                                                        \
        static constexpr TClassInfo kClass = {#Class, &TFileImage::ClassInfo};                               \
        return &kClass;                                                                                      \
    }                                                                                                        \
    TClass Class::ClassType() const                                                                          \
    {                                                                                                        \
        return ClassInfo();                                                                                  \
    }                                                                                                        \
    const Vcl::TGraphicClass& Class::GraphicClassType() const                                                \
    {                                                                                                        \
        return Vcl::GraphicClass<Class>;                                                                     \
    }

IMAGING_GRAPHIC_CLASS(TJPEGImage)
IMAGING_GRAPHIC_CLASS(TPNGImage)
IMAGING_GRAPHIC_CLASS(TGIFImage)
IMAGING_GRAPHIC_CLASS(TTIFFImage)
#undef IMAGING_GRAPHIC_CLASS

void RegisterImageFormats()
{
    using Vcl::GraphicClass;
    using Vcl::TPicture;
    // The classes are taken out first, so that a second call does not list the formats twice.
    for (const Vcl::TGraphicClass* graphicClass : {&GraphicClass<TJPEGImage>, &GraphicClass<TPNGImage>,
                                                   &GraphicClass<TGIFImage>, &GraphicClass<TTIFFImage>})
        TPicture::UnregisterGraphicClass(*graphicClass);
    TPicture::RegisterFileFormat("jpg", Private::ResText(Private::IDS_JPEG_IMAGES), GraphicClass<TJPEGImage>);
    TPicture::RegisterFileFormat("jpeg", Private::ResText(Private::IDS_JPEG_IMAGES),
                                 GraphicClass<TJPEGImage>);
    TPicture::RegisterFileFormat("png", Private::ResText(Private::IDS_PNG_IMAGES), GraphicClass<TPNGImage>);
    TPicture::RegisterFileFormat("gif", Private::ResText(Private::IDS_GIF_IMAGES), GraphicClass<TGIFImage>);
    TPicture::RegisterFileFormat("tif", Private::ResText(Private::IDS_TIFF_IMAGES), GraphicClass<TTIFFImage>);
    TPicture::RegisterFileFormat("tiff", Private::ResText(Private::IDS_TIFF_IMAGES),
                                 GraphicClass<TTIFFImage>);
}

bool HasImageReader(const char* readerName)
{
    return Private::HasReader(readerName);
}

} // namespace Imaging
