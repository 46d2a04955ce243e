// What the graphics tests share: pixels of bitmaps read back through GetDIBits, the
// fixture files, the test program's bitmap resource, and a component that holds a
// colour, a font, a picture and a glyph for the form-file tests.
#pragma once

#include "filer_test_classes.h"
#include "graphics_scene.h"

#include <platform/vcl/graphics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VclGraphicsTest {

using namespace Vcl;
using VclTest::Raised;

constexpr std::uint32_t Px(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}
// A TColor (0x00BBGGRR) as a pixel value (0x00RRGGBB).
constexpr std::uint32_t PxOf(TColor c)
{
    return Px(std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16));
}

// The pixels of a bitmap handle (0x00RRGGBB, top row first) through GetDIBits of 32 bits.
std::vector<std::uint32_t> PixelsOf(platform::HBITMAP bitmap, int width, int height);
std::vector<std::uint32_t> PixelsOf(TBitmap& bitmap);
inline std::uint32_t PixelAt(TBitmap& bitmap, int x, int y)
{
    return PixelsOf(bitmap)[std::size_t(y * bitmap.Width() + x)];
}

// A bitmap of the size filled with the colour through its canvas.
TOwnedPtr<TBitmap> Filled(int width, int height, TColor color);

// The path of a fixture in tests/data, and its bytes.
std::string DataPath(const std::string& name);
std::string DataBytes(const std::string& name);
std::string Bytes(TCustomMemoryStream& stream);
// A memory stream over the bytes, at its start.
void Fill(TMemoryStream& stream, const std::string& bytes);

// The fixture pictures: 5 x 3 pixels of fuchsia (F) and yellow (Y), top row first.
std::vector<std::uint32_t> FixturePicture();
using VclScene::GlyphPixel;
using VclScene::kGlyphResource;
using VclScene::RegisterGlyphResource;

// A component whose published Color (default clWindow), Font, Picture and Glyph the
// form-file tests write and read.
class TTestPainted : public TComponent
{
public:
    explicit TTestPainted(TComponent* owner) : TComponent(owner) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    TColor color = clWindow;
    TFont font;
    TPicture picture;
    TBitmap glyph;

private:
    TFont* GetFont() { return &font; }
    void SetFont(TFont* value) { font.Assign(value); }
    TPicture* GetPicture() { return &picture; }
    void SetPicture(TPicture* value) { picture.Assign(value); }
    TBitmap* GetGlyph() { return &glyph; }
    void SetGlyph(TBitmap* value) { glyph.Assign(value); }
};

// The component written as a root in the binary form, and read back into another.
std::string WrittenForm(TComponent* root);
void ReadForm(const std::string& bytes, TComponent* root);
// A binary form converted to the text form (its text in *text) and back.
std::string ThroughText(const std::string& binary, std::string* text);

} // namespace VclGraphicsTest
