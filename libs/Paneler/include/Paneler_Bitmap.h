// Bitmap: the graphical object of an HBITMAP, a device-dependent bitmap (DDB) or a
// DIB section; a DIB when GetObject fills a whole DIBSECTION. It makes both kinds,
// converts between them, copies, compares and draws them, loads them from resources
// and files, and reads and writes the bitmap file form (little-endian):
//
//   offset  bytes     field
//   0       2         "BM"
//   2       4         file size: 14 + DIB size
//   6       2, 2      0, 0
//   10      4         offset to the pixels: 14 + the DIB's offset to bits
//   14      DIB size  the packed DIB (Paneler_DIB.h)
//
// The reader takes the packed DIB right after the 14 bytes and does not use their
// sizes. The packed DIB of an empty bitmap is empty: writing one writes no byte.
#pragma once

#include "Paneler_DIB.h"
#include "Paneler_Geometry.h"
#include "Paneler_GraphicalObject.h"
#include "Paneler_Palette.h"

#include <Textura_LightString.h>

#include <platform/resources.h>

namespace Paneler {

class Bitmap : public GraphicalObject
{
public:
    Bitmap() = default;
    ~Bitmap() override = default;

    platform::HBITMAP GetHandle() const
    {
        return static_cast<platform::HBITMAP>(GraphicalObject::GetHandle());
    }

    // Every Create, Copy, Load and Read replaces the handle and owns the new one.
    void CreateBitmap(int nWidth, int nHeight, UINT planes, UINT bitsPerPixel, const void* bits);
    void CreateCompatibleBitmap(platform::HDC dc, int nWidth, int nHeight);
    void CreateCompatibleBitmap(const Canvas& canvas, int nWidth, int nHeight);
    // The size of the source, which must not be empty (GetObject's error).
    void CreateCompatibleBitmap(const Bitmap& sourceBmp);
    // Of the source's kind; compatible with the screen for an empty source.
    void CreateCompatibleBitmap(const Bitmap& sourceBmp, int nWidth, int nHeight);
    void CreateCompatibleDDB(const Bitmap& sourceBmp, int nWidth, int nHeight);
    // A DIB section of the source's format and colour table; no pixels are copied.
    void CreateCompatibleDIB(const Bitmap& sourceBmp, int nWidth, int nHeight);
    void CreateMemBitmap(int nWidth, int nHeight);
    void CreateMemBitmap() { CreateMemBitmap(1, 1); }
    // The 8 x 8 monochrome checkerboard: black where column + row is even.
    void CreateMeshPattern();
    // A DIB section of the description's size: BI_RGB, 24 bits made 32; the colour
    // table of 1, 4 and 8 bits holds black and white, the default palette's sixteen
    // colours, or its twenty static colours at both ends with black between.
    void CreateDIB(const clsBITMAP& info, void** bits = nullptr);
    void CreateDIB(const clsDIBSECTION& info, void** bits = nullptr);
    // The DIB's pixels in a new section: bottom-up and top-down DIBs as stored. An
    // empty DIB, or one of biSizeImage 0, leaves the bitmap empty.
    void CreateDIB(const DIB& dib);

    void Copy(const Bitmap& sourceBmp);
    void CopyTo(Bitmap& target) const { target.Copy(*this); }
    void CopyDDBFrom(const Bitmap& sourceBmp);
    void CopyDIBFrom(const Bitmap& sourceBmp);
    void CopyDIBFromDIB(const Bitmap& sourceBmp);
    void CopyDIBFromDDB(const Bitmap& sourceBmp);
    void CopyFromBitmapHandle(platform::HBITMAP handle);
    void CopyDDBFromBitmapHandle(platform::HBITMAP handle);
    void CopyDIBFromBitmapHandle(platform::HBITMAP handle);

    void Draw(Canvas& canvas, int x, int y) const;
    void Draw(platform::HDC dc, int x, int y) const;

    Rect GetClientRect() const;
    void GetClientRect(Rect& rect) const { rect = GetClientRect(); }
    void GetSize(Size& size) const;
    void GetSize(Point& size) const;
    int GetWidth() const;
    int GetHeight() const;
    void GetInfo(clsBITMAP& info) const { info.GetInfo(GetHandle()); }
    bool IsDIB() const;
    bool IsDDB() const { return !IsDIB(); }

    // A failing load raises the system error.
    void LoadFromResource(platform::HMODULE instance, int id);
    void LoadFromResource(platform::HMODULE instance, const char* name);
    // A file of 0 bytes leaves the bitmap empty.
    void LoadFromFile(const Textura::LightStringT<char16_t>& path);
    void StoreToFile(const Textura::LightStringT<char16_t>& path) const;

    // At the end of the stream the bitmap becomes empty. Without "BM" the stream is
    // moved back to where the read began and kNoBMSignatureMessage is raised.
    template <class S>
    void ReadFrom(S& stream)
    {
        Private::StreamSource<S> source(stream);
        ReadFrom_(source);
    }
    // With an empty palette when none is given.
    template <class S>
    void WriteTo(S& stream) const
    {
        const Palette none;
        WriteTo(stream, none);
    }
    template <class S>
    void WriteTo(S& stream, const Palette& palette) const
    {
        Private::StreamSink<S> sink(stream);
        WriteTo_(sink, palette);
    }
    void ReadFrom_(Private::BitmapSource& source);
    void WriteTo_(Private::BitmapSink& sink, const Palette& palette) const;

    // Both written in the file form with an empty palette give the same bytes.
    bool BinaryEqual(const Bitmap& other) const;

private:
    // Empties the bitmap and makes the DIB section of the DIB's header and colour
    // table; returns its pixels (null when there is none).
    void* CreateSectionFor_(const DIB& dib);
};

} // namespace Paneler
