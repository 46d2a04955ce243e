// The picture formats of the imaging kit: JPEG, PNG, GIF and TIFF graphics for the
// class library's TPicture, registered for their extensions ("jpg", "jpeg", "png",
// "gif", "tif", "tiff") when the library is loaded.
//
// Each keeps the file's bytes exactly as they were read: SaveToStream and a form's
// "Data" write them back unchanged (these classes do not encode). Width and Height
// come from the file's header; the pixels are decoded on first need (drawing,
// Bitmap, Transparent, Decode) into a 32-bit DIB section of the drawing stand-in, the
// form TBitmap keeps (blue, green, red, a fourth byte 0), and kept: the first frame
// of a GIF, the first page of a TIFF, JPEG colours as the decoder gives them.
// Pixels whose alpha is below one half are transparent: the graphic is then
// Transparent and its mask records them.
//
// Errors (EInvalidGraphic): a file the decoder refuses "Image file \"%s\" is not
// valid" (with the file's name; data streamed without one "%s image data is not
// valid" with the format's name), also for a header that declares more than 32,768
// pixels on a side or more than 256 MiB of decoded pixels, refused before anything is
// allocated; a TIFF without Qt's TIFF plugin installed "No reader for TIFF images is
// installed". A load that fails leaves the graphic as it was.
#pragma once

#include <platform/vcl/graphics.h>

#include <cstdint>
#include <vector>

namespace Imaging {

// What the four formats share: the kept file and its decoded pixels.
class TFileImage : public Vcl::TGraphic
{
public:
    TFileImage();
    ~TFileImage() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // A copy of another graphic of the same class (its bytes); null empties this one.
    void Assign(Vcl::TPersistent* source) override;

    int Width() override { return m_width; }
    int Height() override { return m_height; }
    // EInvalidGraphicOperation "Cannot change the size of a %s image".
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    bool Empty() override { return m_file.empty(); }
    // Decodes first; a picture that does not decode is not transparent.
    bool Transparent() override;

    // The stream's bytes from its position to its end; nothing empties the graphic.
    // The header is checked here (size, limits); the pixels wait for first need.
    void LoadFromStream(Vcl::TStream* stream) override;
    void SaveToStream(Vcl::TStream* stream) override;

    // Decodes now if not yet done; raises as LoadFromStream does for a file whose
    // pixels cannot be read (a truncated one), and keeps raising for it.
    void Decode();
    // The decoded pixels (Decode first); null for an empty graphic.
    Vcl::TBitmap* Bitmap();
    // One byte a pixel, row by row, 1 where the pixel is transparent; empty when none is.
    const std::vector<std::uint8_t>& Mask();
    // The bytes kept.
    const std::vector<std::uint8_t>& FileData() const noexcept { return m_file; }

    // The format's name in messages ("PNG") and its decoder's name ("png").
    virtual const char* FormatName() const = 0;
    virtual const char* ReaderName() const = 0;

protected:
    // The pixels; the mask's transparent pixels show the destination.
    void Draw(Vcl::TCanvas* canvas, const Vcl::TRect& rect) override;
    // "Data": a 32-bit size, then the file.
    void ReadData(Vcl::TStream* stream) override;
    void WriteData(Vcl::TStream* stream) override;

private:
    void Take_(std::vector<std::uint8_t> file, const Vcl::AnsiString& name);
    [[noreturn]] void Invalid_() const;

    std::vector<std::uint8_t> m_file;
    Vcl::AnsiString m_name; // the file read, for messages; empty for streamed data
    int m_width = 0;
    int m_height = 0;
    bool m_decoded = false; // tried: m_bitmap holds the pixels unless m_failed
    bool m_failed = false;
    Vcl::TOwnedPtr<Vcl::TBitmap> m_bitmap;
    std::vector<std::uint8_t> m_mask;
};

class TJPEGImage : public TFileImage
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    const Vcl::TGraphicClass& GraphicClassType() const override;
    const char* FormatName() const override { return "JPEG"; }
    const char* ReaderName() const override { return "jpeg"; }
};

class TPNGImage : public TFileImage
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    const Vcl::TGraphicClass& GraphicClassType() const override;
    const char* FormatName() const override { return "PNG"; }
    const char* ReaderName() const override { return "png"; }
};

class TGIFImage : public TFileImage
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    const Vcl::TGraphicClass& GraphicClassType() const override;
    const char* FormatName() const override { return "GIF"; }
    const char* ReaderName() const override { return "gif"; }
};

class TTIFFImage : public TFileImage
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    const Vcl::TGraphicClass& GraphicClassType() const override;
    const char* FormatName() const override { return "TIFF"; }
    const char* ReaderName() const override { return "tiff"; }
};

// Registers the four classes with TPicture again (loading the library did so once);
// for a program that unregistered them.
void RegisterImageFormats();
// Whether this process can read the format ("tiff" needs Qt's image-format plugins).
bool HasImageReader(const char* readerName);

} // namespace Imaging
